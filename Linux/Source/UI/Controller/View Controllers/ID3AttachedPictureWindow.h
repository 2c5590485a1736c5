// The editor of the ID3 attached picture ('APIC', read also from 'API2' and 'APIs'): picture type, image, storage
// format and description. Confirming stores version 2.3 frame data under 'APIC'; an object's picture is rewritten
// only when something of it changed.

#pragma once

#include "MetadataUIHelperImageWindow.h"

class ID3AttachedPictureWindow : public MetadataUIHelperImageWindow {
public:
    explicit ID3AttachedPictureWindow(MetadataUIHelper& owner);

    void setupUIWithMetadataValueProviders(const Storages& storages) override;
    void collectUIToMetadataValueStorages(const Storages& storages) override;
    void removeForMetadataValueStorages(const Storages& storages) override;

    QComboBox* pictureTypePopUpButton() const { return mPictureTypePopUpButton; }
    QLineEdit* descriptionTextField() const { return mDescriptionTextField; }

private:
    QComboBox* mPictureTypePopUpButton;
    QLineEdit* mDescriptionTextField = nullptr;
    int mShownPictureType = 0;
};
