#pragma once
// The check hub targets make of every event: whatever it holds, its shown
// form drives no terminal. A failure aborts, as a finding.

#include "common/VisibleText.h"
#include "hub/HubEvent.h"

#include <cstdio>
#include <cstdlib>
#include <string>

inline void failShownText(const char* why)
{
    std::fprintf(stderr, "%s\n", why);
    std::abort();
}

inline void checkShown(const std::string& text)
{
    const std::string shown = visibleText(text);
    if (!isVisibleText(shown))
        failShownText("a control character is left in shown text");
    for (unsigned char byte : shown) {
        if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7f)
            failShownText("a control byte is left in shown text");
    }
    if ((text == shown) != isVisibleText(text))
        failShownText("visibleText and isVisibleText disagree");
}

inline void checkShown(const HubEvent& event)
{
    checkShown(event.source);
    checkShown(event.text);
}
