// xmascard-picture: makes picture files from photographs and images, shows what the card would show
// from one, and checks that the card can load one.

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "common/errors.h"
#include "dither/page_fit.h"
#include "dither/quantise.h"
#include "io/input_file.h"
#include "io/output_file.h"
#include "io/png_file.h"
#include "photo/photo_reader.h"
#include "picture/index_page.h"
#include "picture/picture_loader.h"
#include "picture/picture_writer.h"

namespace xmas {
namespace {

// The tool's status for a file that cannot be read or written, or a picture that does not
// load; a wrong option is a usage error, 2, as for the card.
constexpr int FILE_FAULT_STATUS = 1;

// A card error while reading the picture file, with where in the file it happened.
[[noreturn]] void pictureFault(const std::string& path, const std::string& text) {
  throw HostError(path + ": " + text, FILE_FAULT_STATUS);
}

[[noreturn]] void wrongOption(const std::string& message) {
  throw UsageError(message, HostError::Help::Pointed);
}

// The message, then the error's details: "File not found (xmas.ddr: No such file or directory)".
std::string describe(const CardError& e) {
  std::string text(e.message());
  for (const std::string& detail : e.details()) text += " (" + detail + ")";
  return text;
}

struct LoadedPicture {
  std::unique_ptr<Surface> surface = std::make_unique<Surface>();
  int records = 0;
};

// Loads the file as the card does: a fresh card mode, the picture on page 1.
LoadedPicture loadAsCard(const std::string& path) {
  LoadedPicture loaded;
  setCardScreen(*loaded.surface, 1, 0);
  std::unique_ptr<InputBytes> file;
  try {
    try {
      file = openDescriptorInput(path, {});
    } catch (const InputFileError& e) {
      raisePictureOpenFailure(path, e);
    }
  } catch (const CardError& e) {
    pictureFault(path, describe(e));
  }
  PictureRecordReader records(*file);
  try {
    drawPicture(*loaded.surface, records);
  } catch (const InputFileError& e) {
    pictureFault(path, "cannot be read after record " + std::to_string(records.recordNumber()) +
                           ": " + e.what());
  } catch (CardError& e) {
    if (std::string hint = imageHint(path, records.firstBytes()); !hint.empty())
      e.addDetail(std::move(hint));
    // The end of the file is a place of its own: after the last record, not in it.
    const std::string where = e.code() == ErrorCode::InputPastEndOfFile
                                  ? "the file ends at line " + std::to_string(records.lastLine()) +
                                        " after " + std::to_string(records.recordNumber()) +
                                        (records.recordNumber() == 1 ? " record" : " records")
                                  : "record " + std::to_string(records.recordNumber()) + " (line " +
                                        std::to_string(records.lineNumber()) + ")";
    pictureFault(path, where + ": " + describe(e));
  }
  loaded.records = records.recordNumber();
  return loaded;
}

// "X,Y": two percentages, decimals allowed, each 0..100.
std::optional<CropCentre> parseCropAt(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const auto bad = [&text] {
    wrongOption(
        "--crop-at: wants X,Y in percent of the photo's width and height (0..100 "
        "each), as 50,25, not \"" +
        text + "\"");
  };
  const size_t comma = text.find(',');
  if (comma == std::string::npos) bad();
  const auto percent = [&](const std::string& part) {
    if (part.empty() || part.find_first_not_of("0123456789.") != std::string::npos) bad();
    char* end = nullptr;
    const double value = std::strtod(part.c_str(), &end);
    if (*end != '\0' || !(value >= 0 && value <= 100)) bad();
    return value;
  };
  return CropCentre{percent(text.substr(0, comma)), percent(text.substr(comma + 1))};
}

void encode(const std::string& in, const std::string& out, bool noDither, PhotoFit fit,
            std::optional<CropCentre> cropAt) {
  Photo photo = readPhoto(in);
  RgbImage image = std::move(photo.image);
  std::string done;
  if (photo.scaleDenominator != 1)
    done += "decoded at 1/" + std::to_string(photo.scaleDenominator) + " scale, ";
  if (photo.profileConverted) done += "colour profile to sRGB, ";
  if (photo.orientation != 1)
    done += "turned upright (EXIF orientation " + std::to_string(photo.orientation) + "), ";
  const std::string size = std::to_string(image.width) + "x" + std::to_string(image.height);
  const PageFit way = choosePageFit(image.width, image.height, fit, cropAt);
  switch (way.way) {
    case PageFit::Way::AsPage:
      done += "took " + size + " as a page";
      break;
    case PageFit::Way::Scaled:
      done += "scaled " + size + " (4:3)";
      break;
    case PageFit::Way::Padded:
      done += "padded " + size + " \u2192 4:3 on black";
      break;
    case PageFit::Way::Cropped:
      done += "cropped " + size + " \u2192 4:3: " + std::to_string(way.crop.width) + "x" +
              std::to_string(way.crop.height) + " from " + std::to_string(way.crop.left) + "," +
              std::to_string(way.crop.top);
      break;
  }
  image = photoToPage(image, way);
  const IndexPage page = quantiseToPage(image, noDither ? Dither::None : Dither::FloydSteinberg);
  OutputFile file(out);
  file.write(encodePictureFile(page));
  file.commit();
  done += noDither ? ", nearest of 16 colours" : ", dithered to 16 colours";
  std::cout << in << " (" << photo.format << ") \u2192 " << out << ": " << done << "\n";
}

void decode(const std::string& in, const std::string& out) {
  const LoadedPicture loaded = loadAsCard(in);
  writePngRgb(out, PAGE_WIDTH, PAGE_HEIGHT, pageToDefaultRgb(readActivePage(*loaded.surface)));
}

void check(const std::string& in) {
  const LoadedPicture loaded = loadAsCard(in);
  std::cout << in << ": loads, " << loaded.records << " records\n";
}

constexpr const char* HELP_FOOTER = R"(
Exit status: 0 when done; 2 for a usage error; 1 when a file cannot be read or written, or a
picture file does not load (check and decode say the record and line).)";

int run(int argc, char** argv) {
  CLI::App app{"Makes, shows and checks the Christmas card's picture files (xmas.ddr).",
               "xmascard-picture"};
  app.set_version_flag("--version", "xmascard-picture " XMAS_VERSION);
  app.footer(HELP_FOOTER);
  app.require_subcommand(1);
  std::string in;
  std::string out;
  bool noDither = false;
  std::string fit = "crop";
  std::string cropAt;

  CLI::App* encodeCommand = app.add_subcommand(
      "encode", "photo or image (JPEG, PNG, HEIC, AVIF, WebP, GIF) to picture file");
  encodeCommand->add_option("IN", in, "a 640x350 PNG page, or any image with square pixels")
      ->required();
  encodeCommand->add_option("OUT.ddr", out, "the picture file to write")->required();
  encodeCommand->add_flag("--no-dither", noDither, "nearest colour instead of dithering");
  encodeCommand
      ->add_option("--fit", fit, "crop: the 4:3 centre (the default); pad: all of it on black")
      ->check(CLI::IsMember({"crop", "pad"}));
  encodeCommand->add_option("--crop-at", cropAt,
                            "X,Y: where the crop's centre goes, in percent of the photo's width "
                            "and height (decimals allowed); the default keeps the top of a tall "
                            "photo, where faces are");

  CLI::App* decodeCommand = app.add_subcommand("decode", "picture file to 640x350 PNG");
  decodeCommand->add_option("IN.ddr", in, "the picture file")->required();
  decodeCommand->add_option("OUT.png", out, "the page as the card shows it")->required();

  CLI::App* checkCommand = app.add_subcommand("check", "load a picture file as the card does");
  checkCommand->add_option("IN.ddr", in, "the picture file")->required();

  try {
    try {
      app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
      if (e.get_exit_code() == 0) return app.exit(e);
      wrongOption(e.what());
    }
    if (*encodeCommand) {
      const std::optional<CropCentre> centre = parseCropAt(cropAt);
      if (centre && fit == "pad")
        wrongOption("--crop-at chooses a crop; --fit pad keeps all of the photo");
      encode(in, out, noDither, fit == "pad" ? PhotoFit::Pad : PhotoFit::Crop, centre);
    }
    if (*decodeCommand) decode(in, out);
    if (*checkCommand) check(in);
  } catch (const HostError& e) {
    // Only a wrong option is a usage error; a file that cannot be read or written, or a
    // picture that does not load, is the tool's file fault.
    if (e.pointsToHelp()) return reportHostError("xmascard-picture", e, "the commands");
    return reportHostError("xmascard-picture", HostError(e.what(), FILE_FAULT_STATUS));
  } catch (const std::bad_alloc&) {  // out of memory anywhere in a command: still the file's
    return reportHostError("xmascard-picture",
                           HostError(in + ": out of memory", FILE_FAULT_STATUS));
  } catch (const std::exception& e) {  // a photo reader's or the dithering's refusal
    return reportHostError("xmascard-picture", HostError(e.what(), FILE_FAULT_STATUS));
  }
  return 0;
}

}  // namespace
}  // namespace xmas

int main(int argc, char** argv) {
  return xmas::run(argc, argv);
}
