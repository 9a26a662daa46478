// Fuzz entry point of the filers and the objects read through them.
//
// The first byte picks what the rest of the input is fed to:
//   0  a dictionary read by the memory filer (nested entries included)
//   1  an extended-data record read by the memory filer
//   2  a sequence of typed reads on the memory filer, driven by the input
//   3  a dictionary read by the text stream filer (bytes taken as characters)
//   4  a mesh entity read by the memory filer (any of its stream versions)
//   5  render field data read by the memory filer
//   6  a material-texture record with its texture units
//   7  a texture record (with or without its image)
//   8  a triangle-mesh shape (any of its stream versions), when the shape
//      library is built
//   9  a multi-mesh shape with its sub meshes, likewise
//  10  a monitoring point, 11 an inflow point, 12 a chamber, 13 a mileage
//      line, likewise
//  14  a 3DS model entity, 15 a DXF entity, 16 a scene-graph file entity,
//      17 a scene-stream model entity, 18 a universal triangle set, likewise
//  19-43 the other shape classes, likewise, in this order: section sweep,
//      driving path, road, box, cylinder, sphere, cone, ellipsoid, combo
//      shape, circle, ellipse, arc, polyline, point set, triangle,
//      rectangular face, arched face, placed shape, light, viewer-facing
//      label, screen text, billboard, clip box, sign base, eye point
// Whatever reads whole is filed again and read back; the second filing must
// equal the first, else the run aborts. Texture units file their update flag
// negated when they keep no coordinates, so a record holding units is only
// required to read its own filing back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DbObjectId.h"
#include "QnDbDictionary.h"
#include "QnDbMemoryFiler.h"
#include "QnDbStreamFiler.h"
#include "QnDbXrecord.h"
#include "QnGeDriverPathPoint.h"
#include "QnGePoint.h"
#include "VyDbOpen.h"
#include "VyDbTextureTable.h"
#include "VyDbEntity.h"
#include "VyRxClass.h"
#include "VydbChangTuData.h"
#include "VyRxDictionary.h"
#include "resbuf.h"
#ifdef FILER_FUZZ_SHAPES
#include "FormwellModule.h"
#include "VyMulSpTriMesh.h"
#include "FormwellShapes.h"
#include "VySpTriMesh.h"
#endif
#ifdef FILER_FUZZ_MESHVANE
#include "VySpMeshEntities.h"
#endif

namespace {

// Mesh entities are made only through derived classes.
class FuzzMesh : public VyDbEntity {
public:
    FuzzMesh() = default;
};

void tearDown()
{
    vydbRxUninitObjectModel();
    vyRxClassUninitialize();
}

bool setUp()
{
    if (!vyrxSysRegistry()->at(L"ClassDictionary")) {
        vyRxClassInitialize();
        std::atexit(&tearDown);
    }
    vydbRxInitObjectModel();
    QnDbFiler::rxInit();
    QnDbFileMemFiler::rxInit();
    QnDbStreamFiler::rxInit();
    VyDbDictionary::rxInit();
    VyDbXrecord::rxInit();
#ifdef FILER_FUZZ_SHAPES
    vyrxEntryPoint(1, nullptr);
#endif
#ifdef FILER_FUZZ_MESHVANE
    VySpCtm::rxInit();
    VySpRevit::rxInit();
#endif
    return true;
}

template <class T> std::vector<uint8_t> fileOut(const T& object)
{
    QnDbFileMemFiler filer;
    if (object.fileOutFields(&filer) != Ncad::eOk)
        return {};
    const QnDbMemFile* m = filer.MemFile();
    return std::vector<uint8_t>(m->data(), m->data() + m->length());
}

template <class T>
std::unique_ptr<T> fileIn(const std::vector<uint8_t>& bytes, Ncad::ErrorStatus& es)
{
    std::unique_ptr<T> object(new T);
    QnDbFileMemFiler filer;
    filer.MemFile()->assign(bytes.data(), bytes.size());
    es = object->fileInFields(&filer);
    return object;
}

// Reading what was written must give the same bytes when written again.
template <class T> void checkStable(const T& object)
{
    std::vector<uint8_t> first = fileOut(object);
    if (first.empty())
        return;
    Ncad::ErrorStatus es;
    std::unique_ptr<T> again = fileIn<T>(first, es);
    if (es != Ncad::eOk || fileOut(*again) != first)
        std::abort();
}

template <class T> void readObject(const uint8_t* data, size_t size)
{
    Ncad::ErrorStatus es;
    std::unique_ptr<T> object = fileIn<T>(std::vector<uint8_t>(data, data + size), es);
    if (es == Ncad::eOk)
        checkStable(*object);
}

// Reading what was written must succeed.
template <class T> void readObjectLoosely(const uint8_t* data, size_t size)
{
    Ncad::ErrorStatus es;
    std::unique_ptr<T> object = fileIn<T>(std::vector<uint8_t>(data, data + size), es);
    if (es != Ncad::eOk)
        return;
    std::vector<uint8_t> first = fileOut(*object);
    if (first.empty())
        return;
    fileIn<T>(first, es);
    if (es != Ncad::eOk)
        std::abort();
}

void typedReads(const uint8_t* data, size_t size)
{
    // The first half drives the operations, the second half is the data.
    size_t ops = size / 2;
    QnDbFileMemFiler filer;
    filer.MemFile()->assign(data + ops, size - ops);
    for (size_t i = 0; i < ops; ++i) {
        switch (data[i] % 16) {
        case 0: {
            int16_t v;
            filer.readInt16(&v);
            break;
        }
        case 1: {
            int32_t v;
            filer.readInt32(&v);
            break;
        }
        case 2: {
            uint64_t v;
            filer.readUInt64(&v);
            break;
        }
        case 3: {
            double v;
            filer.readDouble(&v);
            break;
        }
        case 4: {
            wchar_t buf[8];
            filer.readString(buf, 8);
            break;
        }
        case 5: {
            std::wstring s;
            filer.readString(s);
            break;
        }
        case 6: {
            char buf[4];
            filer.readstring(buf, 4);
            break;
        }
        case 7: {
            std::string s;
            filer.readstring(s);
            break;
        }
        case 8: {
            wchar_t buf[QnDbFiler::kMaxUnboundedStringUnits];
            filer.readString(buf);
            break;
        }
        case 9: {
            char buf[QnDbFiler::kMaxUnboundedStringUnits];
            filer.readstring(buf);
            break;
        }
        case 10: {
            QnGePoint p;
            filer.readPoint3d(&p);
            break;
        }
        case 11: {
            QnGeDriverPathPoint p;
            filer.readDriverPathPoint(&p);
            break;
        }
        case 12: {
            uint8_t buf[16];
            filer.readBytes(buf, data[i] % 17);
            break;
        }
        case 13: {
            DbObjectId id;
            filer.readObjectId(&id);
            break;
        }
        case 14:
            filer.seek(int32_t(data[i]) - 128, data[i] % 3);
            break;
        case 15:
            filer.resetFilerStatus();
            break;
        }
    }
}

void streamDictionary(const uint8_t* data, size_t size)
{
    std::wstring text(data, data + size);
    std::wstringstream stream(text);
    QnDbStreamFiler filer;
    filer.controller()->stream = &stream;
    VyDbDictionary dictionary;
    dictionary.fileInFields(&filer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = setUp();
    (void)ready;
    if (size == 0)
        return 0;
    switch (data[0] % 64) {
    case 0:
        readObject<VyDbDictionary>(data + 1, size - 1);
        break;
    case 1:
        readObject<VyDbXrecord>(data + 1, size - 1);
        break;
    case 2:
        typedReads(data + 1, size - 1);
        break;
    case 3:
        streamDictionary(data + 1, size - 1);
        break;
    case 4:
        readObject<FuzzMesh>(data + 1, size - 1);
        break;
    case 5:
        readObject<VydbChangTuData>(data + 1, size - 1);
        break;
    case 6:
        readObjectLoosely<VyDbMaterialTextureTableRecord>(data + 1, size - 1);
        break;
    case 7:
        readObject<VyDbTextureTableRecord>(data + 1, size - 1);
        break;
#ifdef FILER_FUZZ_SHAPES
    case 8:
        readObject<VySpTriMesh>(data + 1, size - 1);
        break;
    case 9:
        readObject<VyMulSpTriMesh>(data + 1, size - 1);
        break;
    case 10:
        readObject<VySpMonitoringPoint>(data + 1, size - 1);
        break;
    case 11:
        readObject<VySpInflowPoint>(data + 1, size - 1);
        break;
    case 12:
        readObject<VySpChamber>(data + 1, size - 1);
        break;
    case 13:
        readObject<VySpMileageLine>(data + 1, size - 1);
        break;
    case 14:
        readObject<VySp3ds>(data + 1, size - 1);
        break;
    case 15:
        readObject<VySpDxf>(data + 1, size - 1);
        break;
    case 16:
        readObject<VySpIve>(data + 1, size - 1);
        break;
    case 17:
        readObject<VySpFbx>(data + 1, size - 1);
        break;
    case 18:
        readObject<VySpUnivesal>(data + 1, size - 1);
        break;
    case 19:
        readObject<VySpSectPline>(data + 1, size - 1);
        break;
    case 20:
        readObject<VyDriverPathLine>(data + 1, size - 1);
        break;
    case 21:
        readObject<VySpRoad>(data + 1, size - 1);
        break;
    case 22:
        readObject<VySpBox>(data + 1, size - 1);
        break;
    case 23:
        readObject<VySpCylinder>(data + 1, size - 1);
        break;
    case 24:
        readObject<VySpSphere>(data + 1, size - 1);
        break;
    case 25:
        readObject<VySpCone>(data + 1, size - 1);
        break;
    case 26:
        readObject<VySpEllipsoid>(data + 1, size - 1);
        break;
    case 27:
        readObject<VySpComboX>(data + 1, size - 1);
        break;
    case 28:
        readObject<VySpCircle>(data + 1, size - 1);
        break;
    case 29:
        readObject<VySpEllipse>(data + 1, size - 1);
        break;
    case 30:
        readObject<VySpArc>(data + 1, size - 1);
        break;
    case 31:
        readObject<VySpPolyline>(data + 1, size - 1);
        break;
    case 32:
        readObject<VySpPoint>(data + 1, size - 1);
        break;
    case 33:
        readObject<VySpTriangle>(data + 1, size - 1);
        break;
    case 34:
        readObject<VySpRectFace>(data + 1, size - 1);
        break;
    case 35:
        readObject<VySpArcRectFace>(data + 1, size - 1);
        break;
    case 36:
        readObject<VySpShape>(data + 1, size - 1);
        break;
    case 37:
        readObject<VySpLight>(data + 1, size - 1);
        break;
    case 38:
        readObject<VySpAutoTransform>(data + 1, size - 1);
        break;
    case 39:
        readObject<VySpText>(data + 1, size - 1);
        break;
    case 40:
        readObject<VySpBillBoard>(data + 1, size - 1);
        break;
    case 41:
        readObject<VySpClipBox>(data + 1, size - 1);
        break;
    case 42:
        readObject<VySpSignBase>(data + 1, size - 1);
        break;
    case 43:
        readObject<VySpEyePoint>(data + 1, size - 1);
        break;
#endif
#ifdef FILER_FUZZ_MESHVANE
    case 44:
        readObject<VySpRevit>(data + 1, size - 1);
        break;
    case 45:
        readObject<VySpCtm>(data + 1, size - 1);
        break;
#endif
    }
    return 0;
}
