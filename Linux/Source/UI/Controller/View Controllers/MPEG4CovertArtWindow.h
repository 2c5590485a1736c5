// The editor of the MP4 cover art ('M4Cv', read also from the reference 'MsCv'): image and storage format.

#pragma once

#include "MetadataUIHelperImageWindow.h"

class MPEG4CovertArtWindow : public MetadataUIHelperImageWindow {
public:
    explicit MPEG4CovertArtWindow(MetadataUIHelper& owner);

    void setupUIWithMetadataValueProviders(const Storages& storages) override;
    void collectUIToMetadataValueStorages(const Storages& storages) override;
    void removeForMetadataValueStorages(const Storages& storages) override;
};
