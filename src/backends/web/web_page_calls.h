#pragma once
// The page's side of the web backend, in web_bridge.js (linked with --js-library): what the
// backend asks of the browser page, and what it tells it.

#include <cstdint>

extern "C" {
// Options and files.
int xmas_web_option(const char* name, char* out, int size);
// A fetched or dropped file's length (-1 when there is none), whose bytes the page then holds
// until xmas_web_take_bytes copies them out.
int xmas_web_fetch(const char* url);
int xmas_web_wait_open(void);
int xmas_web_drop_pending(void);
int xmas_web_take_drop(void);
void xmas_web_take_bytes(char* out);
// Presenting.
int xmas_web_visible(void);
void xmas_web_viewport(double* out);
void xmas_web_present(const uint8_t* rgba, const int* rects, int count, int x, int y, int width,
                      int height, int factorX, int factorY, double ratio);
void xmas_web_show_text(const char* html);
void xmas_web_toggle_fullscreen(void);
// Input.
void xmas_web_last_pointer(double* out);
void xmas_web_cursor(int visible);
void xmas_web_targets(int count);
// Sound.
int xmas_web_sample_rate(void);
void xmas_web_nap(int milliseconds);
// The run, for the page and its tests.
void xmas_web_report(const char* line);
void xmas_web_card_ended(int status);
void xmas_web_time_of_day(int* out);
void xmas_web_event(int kind, int value);
void xmas_web_tone(double tick, int counted, int ticks, int divisor);
}
