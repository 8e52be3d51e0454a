# Fails unless LIBRARY exports exactly the public functions. Needs NM for an ELF file and OBJDUMP for a DLL.
set(expected
    KroInit KroUninit KroSetMediaEngineOption KroGetMediaEngineOption
    KroSetTraceSink KroSetTraceMaxLevel KroSetCrashEventFunc
    KroGetVersion KroGetBuildInfo KroGetFenraSDKVersion KroGetFenraVersion KroGetAIModuleDescription
    KroGetNetworkMetrics KroDeviceSupportCVORecv KroDeviceSupportCVOSend
    KroCreateMediaEngine KroCreateMediaEngineEx KroCreateVideoRender KroCreateVideoEffect
    KroCreateMediaPackageAllocator KroDestoryMediaPackageAllocator
    _ZN3kro28KroCreateScreenCaptureEngineEPNS_34IKroAsScreenCaptureEngineDelivererE
    KroSetFenraSDKSetUnrecoverableErrorCallback KroLaunchRYLHost KroStopRYLHost
    KroGetWindowDisplayAffinity KroSetWindowDisplayAffinity)

if(LIBRARY MATCHES "\\.dll$")
    execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCH "Name Pointer\\] Table\n(\t[^\n]*\n)*" listing "${listing}")
    string(REGEX REPLACE "Name Pointer\\] Table|\t[^\n]* " "" listing "${listing}")
else()
    execute_process(COMMAND ${NM} --dynamic --defined-only --format=posix ${LIBRARY}
                    OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE " [^\n]*" "" listing "${listing}")
endif()
string(REGEX MATCHALL "[^\n]+" exported "${listing}")

set(missing ${expected})
list(REMOVE_ITEM missing ${exported})
list(REMOVE_ITEM exported ${expected})
if(missing OR exported)
    message(FATAL_ERROR "Not exported: ${missing}\nExported, but not public: ${exported}")
endif()
