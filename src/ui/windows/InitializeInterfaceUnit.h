#pragma once

#include <functional>

class QAction;
class QObject;
class TLumetraMainForm;

// Builds every control, pop-up menu and the tray icon of the main window, in a fixed order (later
// steps refer to controls of earlier ones), each with its skin-data name, geometry and wiring to the
// window's handlers. Sets no text: the window's language-changed handling does. Runs once, from the
// window's creation, after its place is restored and its datasets are open.
void InitializeInterface(TLumetraMainForm& form);

// A menu item owned by owner (a menu); a radio item is checkable within its menu's action group.
QAction* CreateMenuItem(QObject* owner, bool isRadio, const std::function<void()>& onClick);
// A divider of the owner menu.
QAction* CreateMenuDivider(QObject* owner);
