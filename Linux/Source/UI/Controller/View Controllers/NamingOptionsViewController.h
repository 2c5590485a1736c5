// The naming options editor of the preferences window: a table of the user's naming options with new, edit and
// remove, and the switch that keeps spaces out of file names. It works on copies of the registry's options until
// the preferences window commits them (the registry stores them and sends 'NORU') or cancels. New and edited
// options go through a NamingOptionSettingsWindow sheet; a new option joins the list only on OK. Removing takes
// no confirmation. Main thread only.

#pragma once

#include "CArray.h"
#include "NamingOptionSettingsWindow.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class CNamingOption;
class NamingOptionSettingsWindow;
class NamingOptionsTableModel;
class QCheckBox;
class QFTableView;
class QPushButton;
class QWidget;

class NamingOptionsViewController {
public:
    NamingOptionsViewController();
    ~NamingOptionsViewController();
    NamingOptionsViewController(const NamingOptionsViewController&) = delete;
    NamingOptionsViewController& operator=(const NamingOptionsViewController&) = delete;

    // Builds the view (owned by the controller; its host places it) and takes copies of the registry's options.
    QWidget* loadView();
    QWidget* getView() const { return mView; }

    void commitChanges();
    void cancelChanges();

    void newNamingOption();
    // Also the table's double action; nothing without a selected row.
    void editNamingOption();
    // Nothing without a selected row.
    void removeNamingOption();
    void beginEditsForNamingOption(CNamingOption* option);
    void tableViewSelectionDidChange();

    const TPtrArray<CNamingOption*>& getEditNamingOptions() const { return mEditNamingOptions; }
    QFTableView* getTableView() const { return mTableView; }
    QPushButton* getNewButton() const { return mNewButton; }
    QPushButton* getEditButton() const { return mEditButton; }
    QPushButton* getRemoveButton() const { return mRemoveButton; }
    QCheckBox* getDisallowSpacesCheckBox() const { return mDisallowSpacesCheckBox; }
    // The sheet while it is open.
    NamingOptionSettingsWindow* getNamingOptionSettingsWindow() const { return mNamingOptionSettingsWindow; }

private:
    void buildView();
    void reloadTable();
    // -1 without a selection.
    int getSelectedRow() const;
    void namingOptionSheetDidEnd(int code);

    TPtrArray<CNamingOption*> mEditNamingOptions{true};
    std::unique_ptr<CNamingOption> mEditNamingOptionToAddOnOK;
    QPointer<QWidget> mView;
    QFTableView* mTableView = nullptr;
    std::unique_ptr<NamingOptionsTableModel> mTableModel;
    QPushButton* mNewButton = nullptr;
    QPushButton* mEditButton = nullptr;
    QPushButton* mRemoveButton = nullptr;
    QCheckBox* mDisallowSpacesCheckBox = nullptr;
    QPointer<NamingOptionSettingsWindow> mNamingOptionSettingsWindow;
};
