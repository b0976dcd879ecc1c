// Compiled into every program of a sanitizer build: the sanitizers read
// these defaults before ASAN_OPTIONS, which can still override them.
//
// intercept_tls_get_addr=0: the runtime's tracking of dynamic TLS blocks
// (modules loaded with dlopen) guesses a glibc block header in front of any
// block that starts 16 bytes into a page. glibc now allocates these blocks
// with malloc, so the "header" read is the allocator's own chunk header and
// the leak check at exit scans a wild range: "Tracer caught signal 11",
// "LeakSanitizer has encountered a fatal error", now and then, as heap
// addresses shift with thread timing. Without the tracking, the blocks are
// still scanned as chunks that the dynamic linker allocated.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
