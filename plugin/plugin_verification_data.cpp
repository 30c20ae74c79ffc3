// The plug-in verification text older hosts check before they take the
// plug-in: Qt version, release build and the build key of the Qt library this
// library is built against (architecture, system, compiler, configuration).
#include <QtGlobal>

#if defined(Q_PROCESSOR_X86_64)
#define DRAVIK_BUILD_ARCH "x86_64"
#elif defined(Q_PROCESSOR_X86_32)
#define DRAVIK_BUILD_ARCH "i386"
#elif defined(Q_PROCESSOR_ARM_64)
#define DRAVIK_BUILD_ARCH "arm64"
#elif defined(Q_PROCESSOR_ARM)
#define DRAVIK_BUILD_ARCH "arm"
#else
#define DRAVIK_BUILD_ARCH "unknown"
#endif

#if defined(Q_OS_LINUX)
#define DRAVIK_BUILD_OS "linux"
#elif defined(Q_OS_WIN)
#define DRAVIK_BUILD_OS "windows"
#elif defined(Q_OS_MACOS)
#define DRAVIK_BUILD_OS "macx"
#else
#define DRAVIK_BUILD_OS "unix"
#endif

#define DRAVIK_STR2(x) #x
#define DRAVIK_STR(x) DRAVIK_STR2(x)
#if defined(__clang__)
#define DRAVIK_BUILD_COMPILER "clang-" DRAVIK_STR(__clang_major__)
#elif defined(__GNUC__)
#define DRAVIK_BUILD_COMPILER "g++-" DRAVIK_STR(__GNUC__)
#elif defined(_MSC_VER)
#define DRAVIK_BUILD_COMPILER "msvc-" DRAVIK_STR(_MSC_VER)
#else
#define DRAVIK_BUILD_COMPILER "unknown"
#endif

namespace {
const char verificationData[] = "pattern=QT_PLUGIN_VERIFICATION_DATA\n"
                                "version=" QT_VERSION_STR "\n"
                                "debug=false\n"
                                "buildkey=" DRAVIK_BUILD_ARCH " " DRAVIK_BUILD_OS " " DRAVIK_BUILD_COMPILER
                                " full-config";
} // namespace

extern "C" Q_DECL_EXPORT const char* qt_plugin_query_verification_data() { return verificationData; }
