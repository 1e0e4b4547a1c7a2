#pragma once
// The words the ':' prompt takes, each form of each word once: the word,
// how many argument words the form takes, what runs it, and its line in
// help. A bare word is the whole line, exactly as written; a word with
// arguments is its first word and the rest.

#include "client/CommandArguments.h"

#include <functional>
#include <string>
#include <vector>

class CommandTable {
public:
    using Handler = std::function<void(const CommandArguments& command)>;

    // The word alone. An empty usage keeps it out of help.
    void addBare(const std::string& word, Handler run, const std::string& usage = std::string());
    // The word with from fewestWords to mostWords words of arguments (0
    // for mostWords: any number); usage is its form as help writes it
    // ("connect HOST[:PORT] [NICK]") and what it does.
    void addWithArguments(const std::string& word, size_t fewestWords, size_t mostWords, Handler run,
        const std::string& form, const std::string& usage);
    // A bare word that help lists among the forms with arguments.
    void addBareAmongForms(const std::string& word, Handler run, const std::string& usage);

    // Runs the form the line is; false when it is none, and nothing ran.
    bool dispatch(const std::string& line) const;

    // The bare words, then the forms with arguments, one line each, as
    // help shows them.
    std::string bareUsage() const;
    std::string formUsage() const;

private:
    struct Form {
        std::string word;
        bool withArguments;
        size_t fewestWords;
        size_t mostWords;
        Handler run;
        bool listedAmongForms;
        std::string form;
        std::string usage;
    };
    const Form* find(const std::string& line, const CommandArguments& command) const;

    std::vector<Form> forms_;
};
