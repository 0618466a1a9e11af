# The player's own FFmpeg (scripts/build_ffmpeg.sh): static, with only what a radio player decodes.
execute_process(
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/build_ffmpeg.sh
  OUTPUT_VARIABLE KOLVENA_FFMPEG_PREFIX
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The player's FFmpeg could not be built (scripts/build_ffmpeg.sh, from the source that scripts/deps.sh fetches)")
endif()
set(ENV{PKG_CONFIG_PATH} "${KOLVENA_FFMPEG_PREFIX}/lib/pkgconfig")
pkg_check_modules(KOLVENA_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswresample libavutil)
message(STATUS "FFmpeg: ${KOLVENA_FFMPEG_PREFIX}")
