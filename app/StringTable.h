// The application's string table: texts by number, and the status-bar prompts.
#pragma once

#include <QString>

// The whole text of string `id` ("prompt\ntooltip" for commands); empty when
// there is none.
QString LoadResourceString(unsigned id);

// The part shown in the status bar while a menu item is highlighted.
QString StatusPrompt(unsigned id);
