# Reads ctest's output and keeps a terminal's width: a passing test's line is only counted (on
# a terminal a progress count stands in for it), a failing one is cut to its name, result and
# time, and everything else (a failing test's own output, the summary) is passed on. At the end
# COUNTS (a file) gets "PASSED FAILED SKIPPED".
function flush_progress() { if (progress) { printf "\r%40s\r", ""; progress = 0 } }
/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
  line = $0
  sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", line)
  name = line
  sub(/ .*/, "", name)
  n = split($1, at, "/")
  if (line ~ / +Passed +[0-9.]+ sec$/) {
    ++passed
    if (tty) { printf "\r  ctest: %d/%d", at[1], at[2]; progress = 1; fflush() }
    next
  }
  if (line ~ /[ .]\**Skipped +[0-9.]+ sec$/) { ++skipped; next }
  result = line
  sub(/^[^ ]+ \.*/, "", result)
  sub(/^\*+/, "", result)
  gsub(/  +/, " ", result)
  flush_progress()
  printf "FAIL %s (%s)\n", name, result
  ++failed
  fflush()
  next
}
/^ *Start +[0-9]+: / || /^Internal ctest changing into directory/ { next }
{ flush_progress(); print; fflush() }
END {
  flush_progress()
  if (counts != "") printf "%d %d %d\n", passed, failed, skipped > counts
}
