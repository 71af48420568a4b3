# Every third-party package the tree uses, found once. Folders link the
# imported targets they need.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)

pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil libswresample libswscale)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)

if(NORVALE_UI)
  find_package(Qt6 REQUIRED COMPONENTS Widgets OpenGLWidgets Svg Network)
  pkg_check_modules(LIBVLC REQUIRED IMPORTED_TARGET libvlc)
  pkg_check_modules(RLOTTIE REQUIRED IMPORTED_TARGET rlottie)
endif()

if(NORVALE_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(NORVALE_BENCH)
  find_package(benchmark REQUIRED)
endif()
