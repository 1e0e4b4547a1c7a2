/*
 * Reads in 64 KiB blocks and searches each for a zero byte before appending it, so nothing behind
 * that byte is kept.
 */
#include "common/ScriptFile.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

bool readScriptFile(const std::string& name, std::string& text)
{
    struct stat info {};
    // fopen in read mode can succeed on a directory, so that case is turned away beforehand.
    if (stat(name.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    FILE* file = std::fopen(name.c_str(), "rb");
    if (!file)
        return false;
    text.clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        const char* zero = static_cast<const char*>(std::memchr(buffer, 0, n));
        text.append(buffer, zero ? static_cast<size_t>(zero - buffer) : n);
        if (zero)
            break;
    }
    std::fclose(file);
    return true;
}

