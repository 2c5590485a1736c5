// The family of the metadata editor sheets: a window of labelled controls over a row of Cancel, Remove and OK,
// whose buttons go to the owning MetadataUIHelper. Each member fills its controls with the value its objects
// share, writes the shown value into all of them, or removes its item from all of them; both writes post one
// assets-updated event for the media assets among the objects. A field still showing the multiple-values text
// leaves each object's own value. A window keeps nothing between uses.

#pragma once

#include "QFWindow.h"

#include "CArray.h"
#include "CString.h"

class CMetadataValueStorage;
class MetadataUIHelper;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QString;

class MetadataUIHelperEditorWindow : public QFWindow {
public:
    using Storages = TPtrArray<CMetadataValueStorage*>;

    virtual void setupUIWithMetadataValueProviders(const Storages& storages) = 0;
    virtual void collectUIToMetadataValueStorages(const Storages& storages) = 0;
    virtual void removeForMetadataValueStorages(const Storages& storages) = 0;

    QPushButton* getCancelButton() const { return mCancelButton; }
    QPushButton* getRemoveButton() const { return mRemoveButton; }
    QPushButton* getOKButton() const { return mOKButton; }

    // The localized "multipleValues" text of the table "MetadataUIHelper", made once.
    static const CString& sGetMultipleValuesText();
    // The field's text, or the fallback where the field still shows the multiple-values text.
    static CString sTextOrOwn(const QLineEdit& field, const CString& own);
    static void sSetText(QLineEdit& field, const CString& text);
    static QString sQString(const CString& text);
    static CString sCString(const QString& text);
    static void sPostMediaAssetsUpdated(const Storages& storages);

protected:
    // Titles are keys of the "MetadataUIHelper" table.
    MetadataUIHelperEditorWindow(MetadataUIHelper& owner, const char* titleKey);

    QFormLayout& getForm() const { return *mForm; }
    QLineEdit* addTextField(const char* name, const char* labelKey);
    // The end of building: the button row, then the colour view.
    void finishBuilding();

private:
    MetadataUIHelper& mOwner;
    QFormLayout* mForm;
    QPushButton* mCancelButton = nullptr;
    QPushButton* mRemoveButton = nullptr;
    QPushButton* mOKButton = nullptr;
};
