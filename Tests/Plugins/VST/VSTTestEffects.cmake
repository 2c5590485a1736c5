# The test VST effects, one shared object per kind from one source, built optimized and without the sanitizers
# (as a third party's effect comes) into one folder, SONARIUM_VST_TEST_EFFECTS_FOLDER, for the tests and the
# benchmarks.
set(SONARIUM_VST_TEST_EFFECTS_FOLDER "${PROJECT_BINARY_DIR}/VSTTestEffects")
if(NOT TARGET VSTTestEffects)
    add_custom_target(VSTTestEffects)
    foreach(kind Gain Mono OldVersion NoInputs BadMagic NoEntry CrashOnLoad CrashInCallback HeapCorrupt Hang Slow
            ThreeParameters Parameters2000 OwnView LongTexts X11Editor Automating HugeCounts NoParameters)
        string(TOUPPER "${kind}" upper)
        add_library(VSTTestEffect${kind} MODULE "${CMAKE_CURRENT_LIST_DIR}/Effects/TestEffect.cpp")
        target_include_directories(VSTTestEffect${kind} PRIVATE "${PROJECT_SOURCE_DIR}/Source/Plugins")
        target_compile_definitions(VSTTestEffect${kind} PRIVATE VST_TEST_EFFECT_${upper})
        target_compile_options(VSTTestEffect${kind} PRIVATE -fno-sanitize=all -O3 -fvisibility=hidden)
        target_link_options(VSTTestEffect${kind} PRIVATE -fno-sanitize=all)
        set_target_properties(VSTTestEffect${kind} PROPERTIES PREFIX "" OUTPUT_NAME "${kind}" SUFFIX ".so"
            LIBRARY_OUTPUT_DIRECTORY "${SONARIUM_VST_TEST_EFFECTS_FOLDER}")
        add_dependencies(VSTTestEffects VSTTestEffect${kind})
    endforeach()
    # The kinds with something of their own: an X11 window, a thread.
    find_package(X11 REQUIRED)
    find_package(Threads REQUIRED)
    target_link_libraries(VSTTestEffectX11Editor PRIVATE X11::X11)
    target_link_libraries(VSTTestEffectAutomating PRIVATE Threads::Threads)
endif()
