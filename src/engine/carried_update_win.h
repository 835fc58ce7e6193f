// The update a bundle carries, as a run reads it: the bundle held open from the run's start to its
// end, its descriptor, and the check of every byte before the first write.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundle_format.h"
#include "engine/bundle_judgement.h"
#include "engine/file_stream_win.h"
#include "engine/seal_check_win.h"
#include "global/handles_win.h"

struct TCarriedUpdate {
    std::string Path;  // the bundle's own path
    // With read sharing only: while the run holds it, nothing can change, replace or remove it.
    UniqueHandle File;
    TPeLayout Layout;
    // Nothing when the bundle cannot be read or its descriptor is damaged; Error says which.
    std::optional<TBundleDescriptor> Descriptor;
    std::string Error;
    std::string Concerned;  // the path Error names: the bundle, or the part it ends inside
};

// Opens the bundle at `path` and reads its headers and descriptor, which must be `loaded` byte for
// byte (the descriptor the running program was loaded with), judged as ReadBundle judges them;
// never raises.
TCarriedUpdate OpenCarriedUpdate(const std::string& path, const std::vector<std::uint8_t>& loaded);

// How messages and the log name a file the bundle carries: "<bundle>\UpdatesMap.dt".
inline std::string CarriedPath(const TCarriedUpdate& bundle, std::string_view name) {
    return CarriedPath(bundle.Path, name);
}

// The bytes of a part, in the bundle's file.
TFileRange PartBytes(const TCarriedUpdate& bundle, const TBundlePart& part);

struct TCarriedVerdict {
    std::string Message;    // empty when every byte is as the descriptor says
    std::string Concerned;  // the path the message names
};

// Reads the image and every part whole and compares them with the descriptor (which Descriptor
// must hold), as CheckBundleBytes does: "Архив повреждён" naming the part that differs, or the
// bundle itself where its image or descriptor does. `processMessages` runs at least every 50 ms
// while the bundle is read.
TCarriedVerdict CheckCarriedUpdate(const TCarriedUpdate& bundle, const std::function<void()>& processMessages);

// The seal files the bundle carries; one it does not carry is not there.
TSealFileReader CarriedSealFiles(const TCarriedUpdate& bundle);
