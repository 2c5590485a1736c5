// What takes part in enabling menu items: a window controller answers for the actions it knows. A menu item is a
// QAction whose objectName is its action ("closeWindow", "saveSession").

#pragma once

class QAction;

class MenuValidator {
public:
    virtual ~MenuValidator() = default;

    // May also change the item (its title).
    virtual bool validateMenuItem(QAction& item) = 0;
};
