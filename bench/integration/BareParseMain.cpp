// nivaro-bench-bare-parse PAGE: reads a page and parses it with MyHTML as the
// parser's own documentation runs it, nothing else. The whole-process anchor
// that nivaro-integrate's time and peak memory are compared with.

#include <myhtml/tree.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::FILE* file = std::fopen(argv[1], "rb");
    if (!file)
        return 1;
    std::vector<char> bytes;
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    myhtml_t* myhtml = myhtml_create();
    myhtml_init(myhtml, MyHTML_OPTIONS_PARSE_MODE_SINGLE, 1, 0);
    myhtml_tree_t* tree = myhtml_tree_create();
    myhtml_tree_init(tree, myhtml);
    const mystatus_t status = myhtml_parse(tree, MyENCODING_UTF_8, bytes.data(), bytes.size());
    myhtml_tree_destroy(tree);
    myhtml_destroy(myhtml);
    return status == MyHTML_STATUS_OK ? 0 : 1;
}
