// nivaro-bench-bare-parse [--ready-memory] PAGE: reads a page and parses it
// with MyHTML as the parser's own documentation runs it, nothing else. The
// whole-process anchor that nivaro-integrate's time and peak memory are
// compared with.
//
// With --ready-memory the process first sets the heap policy of the program's
// processes and makes the parse the same room of memory, faulted in ahead on
// a second thread, that the program's parse has (platform/HeapPolicy): the
// parser's own speed under the conditions the tool gives it, so that the
// tool's time over it is what the tool adds to the parse.

#include "platform/HeapPolicy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <myhtml/tree.h>
#include <optional>
#include <vector>

int main(int argc, char** argv)
{
    const bool readyMemory = argc == 3 && std::strcmp(argv[1], "--ready-memory") == 0;
    if (argc != 2 && !readyMemory)
        return 2;
    if (readyMemory)
        nivaro::tuneHeapForLargePages();
    std::FILE* file = std::fopen(argv[argc - 1], "rb");
    if (!file)
        return 1;
    std::vector<char> bytes;
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    // As the program's parse sizes its first room: 256 bytes for each tag and
    // one for each byte of markup (the program's parse makes a further room
    // for the rest, and one for the model, as the markup goes in piece by
    // piece; this parse takes the markup in one call).
    std::optional<nivaro::HeapRoom> room;
    if (readyMemory)
        room.emplace(std::size_t(std::count(bytes.begin(), bytes.end(), '<')) * 256 + bytes.size());
    myhtml_t* myhtml = myhtml_create();
    myhtml_init(myhtml, MyHTML_OPTIONS_PARSE_MODE_SINGLE, 1, 0);
    myhtml_tree_t* tree = myhtml_tree_create();
    myhtml_tree_init(tree, myhtml);
    const mystatus_t status = myhtml_parse(tree, MyENCODING_UTF_8, bytes.data(), bytes.size());
    myhtml_tree_destroy(tree);
    myhtml_destroy(myhtml);
    return status == MyHTML_STATUS_OK ? 0 : 1;
}
