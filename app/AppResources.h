// The application's compiled-in resources (the icon), which a static
// library must register before first use.
#pragma once

void InitAppResources();
