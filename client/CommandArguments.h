#pragma once
// A line typed at the ':' prompt as a command word and its arguments. The
// bare word keeps its old meaning; a word with arguments does at once what
// the word does after its prompts.

#include <string>

struct CommandArguments {
    // Up to the first space.
    std::string word;
    // After the first space and the spaces that follow it; empty when the
    // line has no arguments (a line that is only the word, or the word and
    // spaces).
    std::string rest;

    bool hasArguments() const { return !rest.empty(); }
    // The words of rest, split at runs of spaces.
    size_t wordCount() const;
};

CommandArguments splitCommandArguments(const std::string& line);

// The first word of text (up to its first space) into first, and what follows
// the spaces after it into remainder.
void splitFirstWord(const std::string& text, std::string& first, std::string& remainder);
