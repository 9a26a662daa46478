#pragma once
// What the geology model load asks of the program beyond the context and the
// sink of a load: the project's construction database, the project name a
// model file brings, and its route lines. The loader asks its LoadHost for
// it (host.port<GeologyPort>()); a host that does not implement it gets
// these defaults: chambers kept in memory, the name and the route lines
// dropped.
#include <vector>

#include "QnGePoint.h"
#include "vyplat/CString.h"

class GeologyPort {
public:
    virtual ~GeologyPort() = default;

    // Path of the project's construction database ("" when none is set).
    virtual CString constructionDbPath() { return CString(); }
    // The name of the project a model file names.
    virtual void setProjectName(const CString& /*name*/) {}
    // Hands a route line (points after the model transform) to the roam
    // import of the association pane.
    virtual void importRouteLine(const CString& /*code*/, const std::vector<QnGePoint>& /*points*/)
    {
    }
};
