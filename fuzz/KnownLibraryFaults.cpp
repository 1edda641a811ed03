// Faults of the libraries under the fuzzed code that AddressSanitizer reports
// and this project cannot mend, each with why the fuzzers go on past it.
//
// MyHTML (the system's libmodest) appends one text token's string to the one
// before it when two texts meet (text fostered out of a table): its buffer
// grows in place over the second string, which memcpy then copies onto
// itself. AddressSanitizer calls any overlap an error; glibc's memcpy on
// amd64 is its memmove, which copies an overlap correctly.

extern "C" const char* __asan_default_suppressions()
{
    return "interceptor_via_fun:mycore_string_append\n";
}
