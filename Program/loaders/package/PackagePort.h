#pragma once
// What the package reader asks of the program beyond the context and the
// sink of a load: the folders it unpacks into and keeps images in, and the
// program's coordinate system, which a package may name. The reader asks
// its LoadHost for it (host.port<PackagePort>()); a host that does not
// implement it gets these defaults: the user's temporary folder, no kept
// images, an unknown coordinate system that stays unknown.
#include <string>

#include "vyplat/CString.h"

class PackagePort {
public:
    virtual ~PackagePort() = default;

    // The program's own work folder, which goes with the running instance:
    // a package is unpacked below it while it is read ("" when there is
    // none: the user's temporary folder is taken).
    virtual std::wstring workFolder() { return std::wstring(); }
    // A folder that outlives the load, where the images of textured meshes
    // are kept ("" when the program keeps none: such meshes get no image).
    virtual std::wstring imageFolder() { return std::wstring(); }
    // The current coordinate system's name ("" or "未知" when unknown).
    virtual CString coordName() { return CString(); }
    virtual void setCoordName(const CString& /*name*/) {}
};
