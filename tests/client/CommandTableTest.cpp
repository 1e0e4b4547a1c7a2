// Which form of which word a line at the ':' prompt runs, and the help
// lines the table writes.
#include "client/CommandTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks which handler dispatch runs for a line, what it returns, and the two help texts. Handlers
// here only write their name and arguments into ran, as in "hub+(2 home)", where + marks the form
// with arguments; ran stays empty if none ran.
struct Table {
    std::string ran;
    CommandTable table;
    Table()
    {
        auto note = [this](const std::string& name) {
            // Copies name, which must outlive the call to note, but keeps this, so a Table must
            // stay where it was built.
            return [this, name](const CommandArguments& a) { ran = name + "(" + a.rest + ")"; };
        };
        table.addBare("say", note("say"), "Public chat mode");
        // The numbers are the fewest and most words accepted, 0 meaning no upper limit: "say hello
        // there" runs, while "hub 2 home x" exceeds hub's 2.
        table.addWithArguments("say", 1, 0, note("say+"), "say TEXT", "Send TEXT");
        table.addBare("hub", note("hub"));
        table.addWithArguments("hub", 1, 2, note("hub+"), "hub N [NAME]", "Switch");
        table.addWithArguments("userinfo", 1, 1, note("userinfo+"), "userinfo NICK", "Details");
        table.addBareAmongForms("msg", note("msg"), "Private chat mode");
    }
};

TEST(CommandTable, ALineRunsTheFormItIs)
{
    struct Row {
        const char* line;
        const char* ran;  // empty: no form, the line is an unknown command
    };
    const std::vector<Row> rows = {
        { "say", "say()" },
        { "say hello there", "say+(hello there)" },
        { "say   ", "" },  // spaces only: neither the word alone nor arguments
        { "hub", "hub()" },
        { "hub 2 home", "hub+(2 home)" },
        { "hub 2 home x", "" },
        { "userinfo bob", "userinfo+(bob)" },
        { "userinfo", "" },
        { "userinfo bob x", "" },
        { "msg", "msg()" },
        { "msg bob hi", "" },
        { "Say", "" },
        { "", "" },
    };
    for (const Row& row : rows) {
        // A new Table for each row, so ran can't hold an earlier row's result.
        Table t;
        EXPECT_EQ(t.table.dispatch(row.line), *row.ran != '\0') << row.line;
        EXPECT_EQ(t.ran, row.ran) << row.line;
    }
}

TEST(CommandTable, HelpListsTheBareWordsThenTheFormsInTheirOrder)
{
    Table t;
    // hub was added without a description and isn't listed; msg appears among the forms below,
    // though it takes no arguments.
    EXPECT_EQ(t.table.bareUsage(), " say          Public chat mode\n");
    EXPECT_EQ(t.table.formUsage(), " say TEXT                     Send TEXT\n"
                                   " hub N [NAME]                 Switch\n"
                                   " userinfo NICK                Details\n"
                                   " msg                          Private chat mode\n");
}

} // namespace
