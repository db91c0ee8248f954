// Menu 128 and accelerator table 128: the items and keys of the main frame.
#pragma once

#include <QKeySequence>
#include <vector>

struct MenuItemResource {
    unsigned id;       // 0 = separator
    const char* text;  // "\t" separates the key hint
};

struct MenuPopupResource {
    const char* text;
    std::vector<MenuItemResource> items;
};

const std::vector<MenuPopupResource>& MainMenuResource();

struct AcceleratorResource {
    QKeySequence key;
    unsigned id;
};

const std::vector<AcceleratorResource>& MainAccelerators();
