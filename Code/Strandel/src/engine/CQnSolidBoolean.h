// Booleans of two closed triangle meshes held in engine stores. The
// constructor cuts each store along the other and sorts the triangles of
// each into ten lists by where they lie against the other mesh; assemble
// joins chosen lists into a result store.
#pragma once

#include "CQnMeshData.h"
#include "CGeoTriangleTopology.h"

#include "vyplat/CString.h"

#include <functional>
#include <vector>

namespace QmdTriMesh {

using TriangleList = std::vector<MeshTriangle*>;

class CQnSolidBoolean {
public:
    // The lists, in order: the first mesh inside the second, outside it, on
    // its surface facing the same way, facing the opposite way, undetermined;
    // then the same five for the second mesh against the first.
    enum List {
        kFirstInside = 0,
        kFirstOutside = 1,
        kFirstSame = 2,
        kFirstOpposite = 3,
        kFirstUndetermined = 4,
        kSecondInside = 5,
        kSecondOutside = 6,
        kSecondSame = 7,
        kSecondOpposite = 8,
        kSecondUndetermined = 9,
        kListCount = 10
    };

    // Where the two solids are cut along each other.
    enum class Path {
        Settings, // the engine when the global algorithm settings select library 0
        Engine,
        Adapter
    };

    // What becomes of the stores when the cut fails.
    enum class Operands {
        Kept,   // they stay as they were
        GivenUp // the caller drops them then: they may be left in any state
    };

    // Cuts both stores along each other (in the engine, or in the algorithm
    // adapter) and fills the lists with their triangles. Triangles whose
    // position cannot be told go to the undetermined lists; a solid that the
    // other does not cut counts as outside with assumeOutside. When the cut
    // fails (adapter missing, a crossed triangle that cannot be rebuilt, an
    // empty store), every list is empty, ok() is false and the stores stay
    // as they were (with Operands::GivenUp they may be left in any state
    // instead: they are then cut in place, without a copy of each beside
    // them). The stores must outlive the object and stay unedited while it
    // is used.
    CQnSolidBoolean(CQnMeshData& first, CQnMeshData& second, bool assumeOutside,
                    Path path = Path::Settings, Operands operands = Operands::Kept);
    CQnSolidBoolean(const CQnSolidBoolean&) = delete;
    CQnSolidBoolean& operator=(const CQnSolidBoolean&) = delete;
    virtual ~CQnSolidBoolean();

    const TriangleList& list(int which) const { return m_lists[which]; }
    bool ok() const { return m_ok; }

    // Loads into `out` the first mesh's part (1 outside, 2 inside, other
    // values none) with its coplanar part (3 same facing, 4 opposite, other
    // values none), and the second mesh's part (1 outside, 2 inside, any
    // other value its opposite-facing part), turned inside out with
    // reverseSecond (the stores keep their own triangles as they were); the
    // two parts meet along the cut (vertices within the point tolerance
    // merged). False when the cut failed or the result is empty, open or
    // not consistently oriented: such a result must not replace a solid.
    bool assemble(int firstPart, int coplanarPart, int secondPart, CQnMeshData& out,
                  bool reverseSecond = false) const;
    // assemble in two steps, for a caller that lets the cut stores go in
    // between: the two parts as topologies of their own (ok false when the
    // cut failed), then `out` loaded with them (false as for assemble).
    struct Parts {
        Vask::CGeoTriangleTopology first;
        Vask::CGeoTriangleTopology second;
        bool ok = false;
    };
    // firstTaken, when given, is called once the first mesh's part is
    // taken, before the second's is: a caller that gives the first store up
    // may clear it there (the second part reads the second store alone).
    Parts parts(int firstPart, int coplanarPart, int secondPart, bool reverseSecond = false,
                const std::function<void()>& firstTaken = {}) const;
    static bool join(const Parts& parts, CQnMeshData& out);

private:
    void cutInEngine(CQnMeshData& first, CQnMeshData& second, bool assumeOutside,
                     Operands operands);

    TriangleList m_lists[kListCount];
    bool m_ok = false;
};

// One line "x,y,z,x,y,z,x,y,z" per triangle ("%f"); nothing (no file) for an
// empty list or a file that cannot be written (an earlier file then stays).
void writeSplitTriangles(const CString& path, const TriangleList& triangles);

} // namespace QmdTriMesh
