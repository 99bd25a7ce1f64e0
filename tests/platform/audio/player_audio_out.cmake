# Runs the player twice on the demo with --audio-out and checks that both runs
# wrote the same WAV file, with sound in it, and that a file that cannot be
# created is an error before the game starts, and a missing file name a usage error.
#   -DPROGRAM=vanta -DGAME=<demo> -DOUT=<folder>
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
foreach(run a b)
  execute_process(COMMAND ${PROGRAM} run ${GAME} --quiet --frames 150 --audio-out ${OUT}/${run}.wav
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "run ${run} exited with ${rc}:\n${out}\n${err}")
  endif()
endforeach()
file(SIZE ${OUT}/a.wav size)
# 150 frames at 60 fps: 2.5 s of 48 kHz stereo 16-bit, after the 44-byte header.
math(EXPR expected "44 + 150 * 800 * 4")
if(NOT size EQUAL expected)
  message(FATAL_ERROR "a.wav has ${size} bytes, expected ${expected}")
endif()
file(SHA256 ${OUT}/a.wav ha)
file(SHA256 ${OUT}/b.wav hb)
if(NOT ha STREQUAL hb)
  message(FATAL_ERROR "two runs mixed different sound")
endif()
# Past the first 0.1 s the theme plays: some byte pairs are far from silence.
file(READ ${OUT}/a.wav hex OFFSET 20000 LIMIT 40000 HEX)
string(REGEX MATCHALL "[0-9a-f][0-9a-f][0-9a-f][1-9a-f]" loud "${hex}")
list(LENGTH loud n)
if(n LESS 100)
  message(FATAL_ERROR "the mix is silent (${n} loud samples)")
endif()
execute_process(COMMAND ${PROGRAM} run ${GAME} --quiet --frames 3 --audio-out ${OUT}/no/such/dir/x.wav
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "--audio-out: cannot create the audio file")
  message(FATAL_ERROR "an uncreatable --audio-out file: exit ${rc}:\n${err}")
endif()
execute_process(COMMAND ${PROGRAM} run ${GAME} --audio-out RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "--audio-out needs FILE.wav")
  message(FATAL_ERROR "--audio-out without a file: exit ${rc}:\n${err}")
endif()
