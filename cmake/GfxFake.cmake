# The tests' recording fake renderer, without their GoogleTest parts, for the
# benchmarks and the fuzz targets that draw without a graphics driver.
add_library(gfx_fake STATIC
  "${PROJECT_SOURCE_DIR}/tests/support/FakeCallLog.cpp"
  "${PROJECT_SOURCE_DIR}/tests/support/FakeContext.cpp"
  "${PROJECT_SOURCE_DIR}/tests/support/FakeImage.cpp"
  "${PROJECT_SOURCE_DIR}/tests/support/FakePrimitive.cpp"
  "${PROJECT_SOURCE_DIR}/tests/support/FakeShader.cpp"
  "${PROJECT_SOURCE_DIR}/tests/support/FakeTexture.cpp")
target_include_directories(gfx_fake PUBLIC "${PROJECT_SOURCE_DIR}/tests")
target_compile_options(gfx_fake PRIVATE ${TARVOLO_WARNINGS})
target_link_libraries(gfx_fake PUBLIC gfx)

