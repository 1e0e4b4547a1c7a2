/*
 * Keeps the command forms in the order they were added and runs the one a typed line matches.
 * dispatch() splits the line, find() picks the form by its word and number of arguments, and the
 * form's handler gets the split command. The two usage functions divide the same list for help by
 * listedAmongForms.
 */
#include "client/CommandTable.h"

#include "common/StringUtil.h"

void CommandTable::addBare(const std::string& word, Handler run, const std::string& usage)
{
    forms_.push_back(Form { word, false, 0, 0, std::move(run), false, word, usage });
}

void CommandTable::addWithArguments(const std::string& word, size_t fewestWords, size_t mostWords, Handler run,
    const std::string& form, const std::string& usage)
{
    forms_.push_back(Form { word, true, fewestWords, mostWords, std::move(run), true, form, usage });
}

void CommandTable::addBareAmongForms(const std::string& word, Handler run, const std::string& usage)
{
    forms_.push_back(Form { word, false, 0, 0, std::move(run), true, word, usage });
}

// A line with arguments is tried against the forms that take them first:
// "say" followed by spaces only is the bare word's, and so is no form's.
const CommandTable::Form* CommandTable::find(const std::string& line, const CommandArguments& command) const
{
    if (command.hasArguments()) {
        const size_t words = command.wordCount();
        for (const Form& form : forms_) {
            // The first fitting form added wins, so a later one with the same word and range
            // serves help only.
            if (form.withArguments && form.word == command.word && words >= form.fewestWords
                && (form.mostWords == 0 || words <= form.mostWords))
                return &form;
        }
    }
    // Compares the whole line, so "connect a b c", too long for a form of two words, does not fall
    // back to bare "connect".
    for (const Form& form : forms_) {
        if (!form.withArguments && form.word == line)
            return &form;
    }
    return nullptr;
}

bool CommandTable::dispatch(const std::string& line) const
{
    const CommandArguments command = splitCommandArguments(line);
    const Form* form = find(line, command);
    if (!form)
        return false;
    // The handler runs from inside forms_, so it must not add forms: the vector could move it
    // meanwhile.
    form->run(command);
    return true;
}

std::string CommandTable::bareUsage() const
{
    std::string text;
    for (const Form& form : forms_) {
        // The width is a minimum; a longer word is not cut but shifts its description.
        if (!form.listedAmongForms && !form.usage.empty())
            text += formatString(" %-12s %s\n", form.form.c_str(), form.usage.c_str());
    }
    return text;
}

std::string CommandTable::formUsage() const
{
    std::string text;
    for (const Form& form : forms_) {
        if (form.listedAmongForms)
            text += formatString(" %-28s %s\n", form.form.c_str(), form.usage.c_str());
    }
    return text;
}
