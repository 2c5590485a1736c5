// The colour window: one well per colour of the colour registry, grouped and titled by colour group, above them a
// pop-up of the factory and user presets (the one the current colours equal selected, else a placeholder on top)
// and a pop-up of the preset commands: new, update and remove. Every change goes to the registry, which saves
// itself and announces each changed colour to whoever draws with it; the window tells no view itself. It is not
// modal, starts hidden and is shown and hidden by a menu item. The window has a fixed width and grows downwards
// by each row it gets. Main thread only.

#pragma once

#include "CArray.h"
#include "CColorSet.h"
#include "ColorRegistryColorView.h"
#include "MenuValidator.h"

#include <QFont>
#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

class CColorRegistry;
class NewColorRegistryPresetNameWindow;
class PopUpButton;
class QAction;
class QFWindow;
class SelectColorRegistryPresetWindow;

class ColorWindowController : public MenuValidator, public ColorRegistryColorViewListener {
public:
    static constexpr const char* kStringsTable = "ColorWindow";
    static constexpr const char* kToggleAction = "toggleColorWindowShowHide";
    static constexpr const char* kPresetSelectedAction = "presetSelected";
    // The tags of the preset command items.
    enum : int { kCreatePresetTag = 1, kUpdatePresetTag = 2, kRemovePresetTag = 3 };
    static constexpr int kWindowWidth = ColorRegistryColorView::kWidth + 20;

    // Builds the window (one row per colour of every group), fills the preset pop-up and makes the item of that
    // title in the main menu's menu of that title show and hide the window; a missing menu or item is left alone.
    static std::unique_ptr<ColorWindowController> colorWindowControllerWithColorRegistry(
            CColorRegistry* colorRegistry, const QString& itemTitle, const QString& menuTitle, QWidget& mainMenu);
    ~ColorWindowController() override;
    ColorWindowController(const ColorWindowController&) = delete;
    ColorWindowController& operator=(const ColorWindowController&) = delete;

    void toggleColorWindowShowHide();
    // The show or hide title for the toggle item; true for it and for the preset items, false for any other.
    bool validateMenuItem(QAction& item) override;

    // The item's preset becomes the current colours; the placeholder item carries none and changes nothing.
    void presetSelected(QAction& item);
    // Each runs its sheet on the window; a cancelled sheet changes nothing.
    void createPreset();
    void updatePreset();
    // The preset the pop-up has selected, when it is a user preset.
    void removePreset();
    void reloadPresetPopUpButton();
    // Places the view below every view added before, the gap above it, and makes the window that much taller.
    void addSubviewToContentView(QWidget* view, double deltaOffset);

    void colorRegistryColorViewColorUpdated(ColorRegistryColorView& view) override;

    QFWindow& getWindow() const { return *mWindow; }
    QWidget& getContentView() const { return *mContentView; }
    PopUpButton& getPresetPopUpButton() const { return *mPresetPopUpButton; }
    PopUpButton& getPresetActionPopUpButton() const { return *mPresetActionPopUpButton; }
    const std::vector<ColorRegistryColorView*>& getColorRegistryColorViews() const { return mColorRegistryColorViews; }
    NewColorRegistryPresetNameWindow& getPresetNameWindow() const { return *mPresetNameWindow; }
    SelectColorRegistryPresetWindow& getSelectPresetWindow() const { return *mSelectPresetWindow; }

    // The text of the key in the window's strings table.
    static QString getLocalizedString(const char* key);
    // The key of a group's, a colour's or a preset's text.
    struct SKeyForID {
        UInt32 mID;
        const char* mKey;
    };
    // The text of the ID's key; empty for an ID the keys do not list.
    template <size_t N> static QString getLocalizedStringForID(const SKeyForID (&keys)[N], UInt32 id)
    {
        for (const SKeyForID& key : keys)
            if (key.mID == id)
                return getLocalizedString(key.mKey);
        return QString();
    }
    // A preset's title: the factory presets' by their IDs (none for an ID the window does not know), the user
    // presets' their names.
    static QString getTitleForColorSet(const CColorSet& colorSet);
    static QFont getSmallSystemFont(bool bold);

private:
    explicit ColorWindowController(CColorRegistry* colorRegistry);

    void buildWindow();
    void addColorGroupViews(UInt32 groupID, const TNumericArray<UInt32>& colorIDs);
    void setupMenuItemWithTitle(const QString& itemTitle, const QString& menuTitle, QWidget& mainMenu);
    QAction* addPresetItem(const QString& title, const CColorSet* colorSet);

    CColorRegistry* mColorRegistry;
    TArray<CColorSet> mColorSets;
    std::vector<ColorRegistryColorView*> mColorRegistryColorViews;
    QFWindow* mWindow;
    QWidget* mContentView;
    PopUpButton* mPresetPopUpButton;
    PopUpButton* mPresetActionPopUpButton;
    NewColorRegistryPresetNameWindow* mPresetNameWindow;
    SelectColorRegistryPresetWindow* mSelectPresetWindow;
};
