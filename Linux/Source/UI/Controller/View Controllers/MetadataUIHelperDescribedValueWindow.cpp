/*
 * Builds a two-field sheet and moves a description and text pair between it and the storages. The
 * base class supplies the fields, the buttons and the text conversion, while a subclass's
 * getCommonValue, getOwnValue, makeValue and removeValue decide which item is read and written.
 * Writing and removing both end with one posted update for the whole list.
 */
#include "MetadataUIHelperDescribedValueWindow.h"

#include "CMetadataValueStorage.h"

#include <QLineEdit>

MetadataUIHelperDescribedValueWindow::MetadataUIHelperDescribedValueWindow(MetadataUIHelper& owner,
                                                                           const char* titleKey,
                                                                           const char* valueName,
                                                                           const char* valueLabelKey) :
        MetadataUIHelperEditorWindow(owner, titleKey)
{
    mDescriptionTextField = addTextField("descriptionTextField", "descriptionLabel");
    mValueTextField = addTextField(valueName, valueLabelKey);
    finishBuilding();
}

void MetadataUIHelperDescribedValueWindow::setupUIWithMetadataValueProviders(const Storages& storages)
{
    CID3TagDescribedValue value = getCommonValue(storages, sGetMultipleValuesText());
    sSetText(*mDescriptionTextField, value.getDescription());
    sSetText(*mValueTextField, value.getText());
}

void MetadataUIHelperDescribedValueWindow::collectUIToMetadataValueStorages(const Storages& storages)
{
    // Each storage is merged separately: with descriptions "a" and "b" over a shared text "x",
    // typing only "y" as the value writes a/y and b/y.
    for (CMetadataValueStorage* storage : storages) {
        CID3TagDescribedValue own = getOwnValue(*storage);
        makeValue(sTextOrOwn(*mDescriptionTextField, own.getDescription()), sTextOrOwn(*mValueTextField, own.getText()))
                .setInMetadataValueStorages(Storages(storage));
    }
    sPostMediaAssetsUpdated(storages);
}

void MetadataUIHelperDescribedValueWindow::removeForMetadataValueStorages(const Storages& storages)
{
    removeValue(storages);
    sPostMediaAssetsUpdated(storages);
}
