#include "KeyText.h"

#include "Terminal.h"
#include "zeltcrypt/Wipe.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace zeltcrypt_tool {
namespace {

void StripLineEnd(std::string& line)
{
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}

}  // namespace

void Wipe(std::string& secret)
{
    zeltcrypt::Wipe(secret.data(), secret.size());
    secret.clear();
}

std::optional<std::string> FindKeyText(const KeySource& source, std::string& error)
{
    if (!source.file.empty()) {
        std::ifstream file(source.file, std::ios::binary);
        std::string line;
        if (!file || (!std::getline(file, line) && !file.eof())) {
            error = "cannot read the key file " + source.file;
            return std::nullopt;
        }
        StripLineEnd(line);
        return line;
    }
    if (const char* value = std::getenv(source.environment))
        return std::string(value);
    if (!InputIsTerminal()) {
        error = std::string("no key text: give a key file or set ") + source.environment;
        return std::nullopt;
    }
    auto first = AskHidden(source.prompt);
    if (!first) {
        error = "no key text was entered";
        return std::nullopt;
    }
    if (source.confirm) {
        auto second = AskHidden("Repeat the key text: ");
        const bool same = second && *second == *first;
        if (second)
            Wipe(*second);
        if (!same) {
            Wipe(*first);
            error = "the key texts entered differ";
            return std::nullopt;
        }
    }
    return first;
}

}  // namespace zeltcrypt_tool
