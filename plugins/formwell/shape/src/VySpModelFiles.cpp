// Model-file entities: the shared model reference, 3DS models kept as bytes,
// DXF and scene-graph files by path, models kept as scene-graph streams and
// the universal textured triangle set.
#include "VySpModelFiles.h"

#include "FormwellDraw.h"
#include "FormwellFields.h"
#include "FormwellStream.h"
#include "VyDbAppend.h"
#include "vyplat/Text.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The largest model file or texture the entity keeps (a signed 32-bit
// length is filed).
constexpr size_t kMaxFileBytes = static_cast<size_t>(INT32_MAX);

// Takes the base class pointer so that the bodies made by FORMWELL_MODEL_INFO can call it for each
// of the file entities.
void noteChange(VyShapeSymbol* self) { self->assertWriteEnabled(); }

// Reads n bytes into a fresh buffer after checking the record holds them.
bool readBlock(QnDbFiler* filer, int64_t n, std::vector<uint8_t>& out)
{
    // The sign is tested first, because the cast to unsigned would turn -1 into
    // 18446744073709551615. A negative length marks the filer as failed here; callers that have to
    // return an error fall back on eInvalidInput when the status is still eOk.
    if (n < 0 || !filer->checkCount(static_cast<uint64_t>(n), 1, kMaxFileBytes)) {
        if (n < 0)
            filer->setFilerStatus(Ncad::eInvalidInput);
        return false;
    }
    // Memory is taken only after the count has passed, so a damaged length does not lead to a
    // large allocation. A block of length zero succeeds without a read and leaves an empty vector.
    out.assign(static_cast<size_t>(n), 0);
    return n == 0 || filer->readBytes(out.data(), static_cast<uint32_t>(n)) == Ncad::eOk;
}

// An empty block writes nothing, which matches readBlock. The length is cast to 32 bits, so the
// caller must keep it within that range, and it must file the length itself.
void writeBlock(QnDbFiler* filer, const void* data, size_t n)
{
    if (n)
        filer->writeBytes(data, static_cast<uint32_t>(n));
}

} // namespace

// ---- model reference -------------------------------------------------------------

void VySpModelReference::setPath(const wchar_t* path)
{
    // A null path is stored as an empty one, so the later c_str calls have a string to work on.
    modelPath = path ? path : L"";
    // A longer path is cut without notice to kPathUnits - 1 units, which leaves one unit for a
    // terminator.
    if (modelPath.size() > static_cast<size_t>(kPathUnits - 1))
        modelPath.resize(kPathUnits - 1);
}

void VySpModelReference::setPose(const QnGePoint& position, const QnGeVector& axis, double angle,
                                 double scale)
{
    // Marks the pose as present whatever its values are, even with a zero angle and a scale of 1.
    // setPath does not reset the mark, so a new path alone keeps the earlier pose.
    hasPose = 1;
    posePosition = position;
    poseAxis = axis;
    poseAngle = angle;
    poseScale = scale;
}

// Turns axis and angle into one vector along the axis whose length is the size of the angle. Axis
// (0, 0, 2) with angle 1.5 gives n = 2 and k = 0.75, hence (0, 0, 1.5), so the axis need not have
// unit length.
QnGeVector VySpModelReference::rotationVector() const
{
    const double n =
        std::sqrt(poseAxis.x * poseAxis.x + poseAxis.y * poseAxis.y + poseAxis.z * poseAxis.z);
    // A zero axis has no direction and would divide by zero. The second test catches NaN and
    // infinite components, and also finite ones whose squares overflow, such as 1e200.
    if (n == 0.0 || !std::isfinite(n))
        return QnGeVector();
    const double k = poseAngle / n;
    return QnGeVector(poseAxis.x * k, poseAxis.y * k, poseAxis.z * k);
}

QnGeVector VySpModelReference::scaleVector() const
{
    return QnGeVector(poseScale, poseScale, poseScale);
}

void VySpModelReference::writePath(QnDbFiler* filer) const
{
    // The path is filed as UTF-16LE on each platform, whatever the width of wchar_t.
    std::string bytes = vyplat::wideToUtf16le(modelPath);
    // The block has a fixed size: a short path is filled up with zeros and a long one is cut. A
    // path that fills the block has no terminator, which readPath allows for.
    bytes.resize(kFiledPathBytes, '\0');
    filer->writeBytes(bytes.data(), kFiledPathBytes);
}

std::wstring VySpModelReference::readPath(QnDbFiler* filer)
{
    char bytes[kFiledPathBytes];
    // A failed read gives the same empty string as an empty path, so callers tell the two apart by
    // the filer's status.
    if (filer->readBytes(bytes, kFiledPathBytes) != Ncad::eOk)
        return std::wstring();
    size_t units = 0;
    // The end is a pair of zero bytes at an even offset. One zero byte is not enough, since Latin
    // letters have one: "AB" is 41 00 42 00, then 00 00, so units stops at 2 and four bytes are
    // converted. The first condition ends the search for a block without a terminator.
    while (units < kFiledPathBytes / 2 && (bytes[2 * units] != 0 || bytes[2 * units + 1] != 0))
        ++units;
    return vyplat::utf16leToWide(bytes, 2 * units);
}

void VySpModelReference::writePose(QnDbFiler* filer) const
{
    // The order of the writes is the record's layout and must match readPose. The presence flag
    // comes last and the values are written even when it is 0, so the pose takes the same space in
    // either case.
    filer->writePoint3d(posePosition);
    filer->writeDouble(poseAxis.x);
    filer->writeDouble(poseAxis.y);
    filer->writeDouble(poseAxis.z);
    filer->writeDouble(poseAngle);
    filer->writeDouble(poseScale);
    filer->writeInt32(hasPose);
}

bool VySpModelReference::readPose(QnDbFiler* filer)
{
    // Reads into a separate reference and checks the status once at the end, so a record that
    // breaks off leaves the present pose as it was. The path is not touched.
    VySpModelReference in;
    filer->readPoint3d(&in.posePosition);
    filer->readDouble(&in.poseAxis.x);
    filer->readDouble(&in.poseAxis.y);
    filer->readDouble(&in.poseAxis.z);
    filer->readDouble(&in.poseAngle);
    filer->readDouble(&in.poseScale);
    filer->readInt32(&in.hasPose);
    if (filer->filerStatus() != Ncad::eOk)
        return false;
    posePosition = in.posePosition;
    poseAxis = in.poseAxis;
    poseAngle = in.poseAngle;
    poseScale = in.poseScale;
    // Any nonzero flag becomes 1, because drawPosed compares with exactly 1: a filed 7 taken over
    // as it is would draw the model without its pose.
    hasPose = in.hasPose != 0 ? 1 : 0;
    return true;
}

// The two SetModelInfo forms of every file entity.
#define FORMWELL_MODEL_INFO(CLASS)                                                                 \
    void CLASS::SetModelInfo(const wchar_t* path)                                                  \
    {                                                                                              \
        noteChange(this);                                                                          \
        m_model.setPath(path);                                                                     \
    }                                                                                              \
    void CLASS::SetModelInfo(const wchar_t* path, QnGePoint& position, QnGeVector& axis,           \
                             double angle, double scale)                                           \
    {                                                                                              \
        noteChange(this);                                                                          \
        m_model.setPath(path);                                                                     \
        m_model.setPose(position, axis, angle, scale);                                             \
    }

// ---- 3DS model -------------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySp3ds, VyShapeSymbol, 1u);
const int16_t VySp3ds::kStreamVersion = 1;

VySp3ds::VySp3ds() { setColorIndex(29); }
VySp3ds::VySp3ds(const VySp3ds& other) : VyShapeSymbol() { *this = other; }
// This class has no field table, so its members are copied by hand. A new member has to be added
// here and, if it is to be kept, in both filing methods.
VySp3ds& VySp3ds::operator=(const VySp3ds& other)
{
    if (this != &other) {
        formwell::copyShapePart(this, other);
        m_model = other.m_model;
        m_fileBytes = other.m_fileBytes;
        m_textureData = other.m_textureData;
        m_textureNames = other.m_textureNames;
    }
    return *this;
}
VySp3ds::~VySp3ds() = default;

FORMWELL_MODEL_INFO(VySp3ds)

void VySp3ds::pointerRelease()
{
    // The path stays. With the bytes gone, the next draw goes back to the file, as an empty
    // m_fileBytes is the sign that nothing has been loaded.
    m_fileBytes.clear();
    m_textureData.clear();
    m_textureNames.clear();
}

// Reads the file into the entity (the graphics module builds the model
// from the same bytes) and collects the texture files the model names. A
// size the graphics module cannot give (a missing file) is an empty file,
// and so is a file it builds no model from.
int VySp3ds::loadFromFile(QnGiWorldGeometry* geometry)
{
    const std::wstring& path = m_model.modelPath;
    size_t length = 0;
    // Leaves before anything is allocated when the size is unknown, zero or beyond what the signed
    // 32-bit length in the record can hold.
    if (!geometry->getFileSize(path.c_str(), length) || length == 0 || length > kMaxFileBytes)
        return 0;
    std::vector<uint8_t> bytes(length, 0);
    // Goes in as the room in the buffer and comes back as the number of bytes read.
    size_t read = length;
    // Only bytes the graphics module built a 3DS model from are kept: any
    // other file the record names stays out of the database.
    const int built = geometry->readFileToBuffer(path.c_str(), read, bytes.data());
    // Cuts off the zero-filled tail when fewer bytes arrived than the size had promised.
    if (read < length)
        bytes.resize(read);
    if (!built || bytes.empty())
        return 0;
    // From here on the load counts as successful. Textures are an addition: if collecting them
    // fails, the model is kept with empty texture lists and the result is still 1.
    m_fileBytes.swap(bytes);

    m_textureData.clear();
    m_textureNames.clear();
    int32_t count = kMaxTextures;
    // All slots start as null or zero, so the release loop below can test each one even when
    // collecting fails or fills only a part.
    unsigned char* data[kMaxTextures] = {};
    size_t sizes[kMaxTextures] = {};
    wchar_t* names[kMaxTextures] = {};
    size_t nameSizes[kMaxTextures] = {};
    if (geometry->collectTextureFilesBounded(kMaxTextures, count, data, sizes, names, nameSizes)) {
        // The count comes back from the graphics module and is forced into 0..kMaxTextures before
        // it is used as an index limit; -1 becomes 0.
        const int32_t n = count < 0 ? 0 : (count > kMaxTextures ? kMaxTextures : count);
        for (int32_t i = 0; i < n; ++i) {
            // A texture without data or beyond the size limit is kept as an empty entry and not
            // dropped, so that entry i of the data still belongs to entry i of the names.
            const size_t size = data[i] && sizes[i] <= kMaxFileBytes ? sizes[i] : 0;
            // For a missing texture both ends are the same null pointer, which makes an empty
            // vector.
            m_textureData.emplace_back(data[i], data[i] + size);
            std::string name = names[i] ? vyplat::wideToAnsi(names[i]) : std::string();
            // The terminator is stored as part of the string, so the length filed later includes
            // it: "a.png" counts 6 bytes.
            m_textureNames.push_back(name + '\0');
        }
    }
    // The buffers come from the database allocator.
    for (int32_t i = 0; i < kMaxTextures; ++i) {
        // Runs over all slots and not just the n accepted ones, because the textures were copied
        // above and each buffer still has to be given back.
        if (data[i])
            acdbFree(data[i]);
        if (names[i])
            acdbFree(names[i]);
    }
    return 1;
}

// Loads the file's bytes ahead of the first draw. The result is 1 only when this call loaded them;
// 0 covers a failure, no geometry and bytes that were already there.
int VySp3ds::setAttributes(QnGiWorldDraw* draw)
{
    QnGiWorldGeometry* geometry = formwell::geometryOf(draw);
    if (!geometry || !m_fileBytes.empty())
        return 0;
    if (!loadFromFile(geometry))
        return 0;
    // Reading the file also built a model in the graphics module. Only the bytes are wanted here,
    // so that model is taken out again; a failed load has returned before this point.
    geometry->removeNode();
    return 1;
}

int VySp3ds::subWorldDraw(QnGiWorldDraw* draw)
{
    QnGiWorldGeometry* geometry = formwell::geometryOf(draw);
    if (!geometry)
        return 0;
    // On the first draw loadFromFile already makes the graphics module build the model, so
    // building it from the buffer as well would be a second time. Later draws find the bytes and
    // take the path below.
    if (m_fileBytes.empty())
        return loadFromFile(geometry);
    std::vector<unsigned char*> data;
    std::vector<size_t> sizes;
    std::vector<std::wstring> wideNames;
    std::vector<const wchar_t*> names;
    for (size_t i = 0; i < m_textureData.size(); ++i) {
        // An empty texture goes over as a null pointer with size 0 and keeps its place in the
        // list.
        data.push_back(m_textureData[i].empty() ? nullptr : m_textureData[i].data());
        sizes.push_back(m_textureData[i].size());
        // Uses the index of the texture data, so the two lists must have the same length; loading
        // and filing both fill them in pairs.
        wideNames.push_back(vyplat::ansiToWide(m_textureNames[i].c_str()));
    }
    // The pointers are collected in a second loop, once wideNames has stopped growing. Taken
    // during the first loop, they could dangle when the vector reallocates and moves its strings.
    for (const std::wstring& name : wideNames)
        names.push_back(name.c_str());
    geometry->load3dsFromBuffer(m_model.modelPath.c_str(), m_fileBytes.size(), m_fileBytes.data(),
                                data.data(), sizes.data(), names.data(),
                                static_cast<int32_t>(data.size()));
    return 1;
}

Ncad::ErrorStatus VySp3ds::fileOutFields(QnDbFiler* filer) const
{
    const Ncad::ErrorStatus es = formwell::writeShapeHead(this, filer, kStreamVersion);
    if (es != Ncad::eOk)
        return es;
    // The record runs: path, file length and bytes, number of textures, all texture sizes, all
    // texture blocks, all name lengths, all names, and a closing number. Sizes of 5 and 0 give the
    // integers 5 and 0, then five bytes and nothing for the second texture.
    m_model.writePath(filer);
    filer->writeInt32(static_cast<int32_t>(m_fileBytes.size()));
    writeBlock(filer, m_fileBytes.data(), m_fileBytes.size());
    const int32_t n = static_cast<int32_t>(m_textureData.size());
    filer->writeInt32(n);
    for (const std::vector<uint8_t>& t : m_textureData)
        filer->writeInt32(static_cast<int32_t>(t.size()));
    for (const std::vector<uint8_t>& t : m_textureData)
        writeBlock(filer, t.data(), t.size());
    // The reader looks for name lengths under the same condition, so the two tests must be changed
    // together.
    if (n > 0) {
        for (const std::string& name : m_textureNames)
            filer->writeInt32(static_cast<int32_t>(name.size()));
        for (const std::string& name : m_textureNames)
            writeBlock(filer, name.data(), name.size());
    }
    filer->writeInt32(10);
    return filer->filerStatus();
}

Ncad::ErrorStatus VySp3ds::fileInFields(QnDbFiler* filer)
{
    int16_t version = 0;
    Ncad::ErrorStatus head = Ncad::eOk;
    if (!formwell::beginOwnFields(this, filer, kStreamVersion, version, head))
        return head;
    // Everything is read into locals first and the members are replaced at the very end, so a
    // failure on the way leaves the entity with its earlier model.
    const std::wstring path = VySpModelReference::readPath(filer);
    int32_t length = 0;
    std::vector<uint8_t> bytes;
    if (filer->readInt32(&length) != Ncad::eOk || !readBlock(filer, length, bytes))
        return filer->filerStatus();
    int32_t n = 0;
    if (filer->readInt32(&n) != Ncad::eOk)
        return filer->filerStatus();
    // Checked before the vectors below are sized by it; drawing and loading work with at most
    // kMaxTextures entries too.
    if (n < 0 || n > kMaxTextures)
        return Ncad::eInvalidInput;
    std::vector<int32_t> sizes(static_cast<size_t>(n)), nameSizes(static_cast<size_t>(n));
    // A failed read is not tested here. The sizes start at zero, and the status check after the
    // closing number stops the record from being taken over.
    for (int32_t& s : sizes)
        filer->readInt32(&s);
    std::vector<std::vector<uint8_t>> textures(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        if (!readBlock(filer, sizes[i], textures[i]))
            return filer->filerStatus() != Ncad::eOk ? filer->filerStatus() : Ncad::eInvalidInput;
    std::vector<std::string> names(static_cast<size_t>(n));
    if (n > 0) {
        for (int32_t& s : nameSizes)
            filer->readInt32(&s);
        for (int32_t i = 0; i < n; ++i) {
            std::vector<uint8_t> name;
            if (!readBlock(filer, nameSizes[i], name))
                return filer->filerStatus() != Ncad::eOk ? filer->filerStatus()
                                                         : Ncad::eInvalidInput;
            // A name ends at its first terminator and is kept with one.
            names[i].assign(name.begin(), name.end());
            names[i] = names[i].c_str();
            names[i] += '\0';
        }
    }
    int32_t closing = 0;
    // Read to move the filer past the last field; its value is not compared with the one written.
    // If it is missing, the status check that follows reports it.
    filer->readInt32(&closing);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    // The record has no pose, so only the path is replaced and the pose stays as it was.
    m_model.modelPath = path;
    m_fileBytes.swap(bytes);
    m_textureData.swap(textures);
    m_textureNames.swap(names);
    return Ncad::eOk;
}

// ---- DXF and scene-graph files by path -------------------------------------------
// The two classes differ in their loaders and in how older records look.

namespace {

using PosedLoader = void* (QnGiWorldGeometry::*)(const wchar_t*, const QnGePoint&,
                                                 const QnGeVector&, double, double);
using PlainLoader = void* (QnGiWorldGeometry::*)(const wchar_t*);

// The loaders come in as pointers to members, so the DXF and scene-graph entities share this one
// choice between a posed and a plain load.
int drawPosed(QnGiWorldDraw* draw, const VySpModelReference& model, PosedLoader posed,
              PlainLoader plain)
{
    if (QnGiWorldGeometry* g = formwell::geometryOf(draw)) {
        // Only the value 1 counts as a pose; setPose stores 1 and readPose reduces what it reads
        // to 0 or 1.
        if (model.hasPose == 1)
            (g->*posed)(model.modelPath.c_str(), model.posePosition, model.poseAxis,
                        model.poseAngle, model.poseScale);
        else
            (g->*plain)(model.modelPath.c_str());
    }
    return 1;
}

// The fields of a model reference that a record of the published layout
// has no place for go beside it: the pose, and for a scene-graph model,
// whose record is the shape-symbol part alone, the path before it.
void carryReference(formwell::RecordExtras& extras, const VySpModelReference& model, bool withPath)
{
    if (withPath)
        model.writePath(extras.filer());
    // When the path is carried, the pose follows even if none is set, because takeCarriedReference
    // reads both without any marker between them.
    if (withPath || model.hasPose)
        model.writePose(extras.filer());
}

// What the record's own fields left out, from beside it; the reference is
// taken over only when what is there reads whole.
void takeCarriedReference(formwell::RecordExtras& extras, bool withPath, VySpModelReference& model)
{
    // Starts as a copy of the present reference, so that without a carried path the path already
    // read from the record is kept.
    VySpModelReference in = model;
    if (withPath)
        in.modelPath = VySpModelReference::readPath(extras.filer());
    // The status is tested before the pose because readPath answers a failure with an empty
    // string, which would otherwise pass for a real path.
    if (extras.filer()->filerStatus() == Ncad::eOk && in.readPose(extras.filer()))
        model = in;
}

// The path, then the pose when the record has one; taken over when whole.
Ncad::ErrorStatus readPosed(QnDbFiler* filer, bool withPose, VySpModelReference& model)
{
    // Starts from a default reference, so a record without a pose clears one the entity had
    // before. takeCarriedReference differs in this: it starts from the present model.
    VySpModelReference in;
    in.modelPath = VySpModelReference::readPath(filer);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    if (withPose && !in.readPose(filer))
        return filer->filerStatus();
    model = in;
    return Ncad::eOk;
}

} // namespace

namespace {

// The model's path (its pose stays as it is).
struct ModelPath {
    // What is read goes into this separate value through take, and store is the step that puts it
    // into the entity.
    template <class M> using Stage = std::wstring;
    template <class M> static std::wstring initial(const M&) { return std::wstring(); }
    template <class M> void put(QnDbFiler* f, const M& m) const { m.writePath(f); }
    template <class M> void take(QnDbFiler* f, std::wstring& s) const
    {
        s = VySpModelReference::readPath(f);
    }
    // Only the path is assigned, since the staged value holds nothing else and the pose must
    // survive.
    template <class M> void store(M& m, std::wstring& s) const { m.modelPath = s; }
    // Copies the whole reference, pose included, unlike store. VySpFbx depends on this: its table
    // names the model only through this type, so a copied entity gets its pose here.
    template <class M> void copy(M& to, const M& from) const { to = from; }
};

// A byte block after its UInt32 length (an empty block beyond that range).
struct Bytes32 {
    template <class M> using Stage = std::vector<uint8_t>;
    template <class M> static std::vector<uint8_t> initial(const M&) { return {}; }
    template <class M> void put(QnDbFiler* f, const M& m) const
    {
        // A block too long for the length field is filed as empty. A plain cast would file a wrong
        // length instead: 4294967301 bytes would be announced as 5.
        const size_t n = m.size() > UINT32_MAX ? 0 : m.size();
        f->writeUInt32(static_cast<uint32_t>(n));
        writeBlock(f, m.data(), n);
    }
    template <class M> void take(QnDbFiler* f, std::vector<uint8_t>& s) const
    {
        uint32_t n = 0;
        // The unsigned length is widened to 64 bits, so a value such as 3000000000 does not turn
        // negative; it is still refused by the limit of kMaxFileBytes.
        if (f->readUInt32(&n) == Ncad::eOk)
            readBlock(f, n, s);
    }
    // Swapping hands over the buffer without copying what may be a large model.
    template <class M> void store(M& m, std::vector<uint8_t>& s) const { m.swap(s); }
    template <class M> void copy(M& to, const M& from) const { to = from; }
};

// The model's pose (its path stays as it is); read whole or not at all.
struct ModelPose {
    template <class M> using Stage = VySpModelReference;
    // Begins with the present reference. Since readPose changes nothing on failure, a pose that
    // cannot be read leaves the old one to be stored again.
    template <class M> static VySpModelReference initial(const M& m) { return m; }
    template <class M> void put(QnDbFiler* f, const M& m) const { m.writePose(f); }
    template <class M> void take(QnDbFiler* f, VySpModelReference& s) const { s.readPose(f); }
    template <class M> void store(M& m, VySpModelReference& s) const
    {
        // The fields are assigned one by one to leave the path out. The staged reference holds the
        // path from before the read, and assigning it whole could undo the path just stored by
        // ModelPath.
        m.posePosition = s.posePosition;
        m.poseAxis = s.poseAxis;
        m.poseAngle = s.poseAngle;
        m.poseScale = s.poseScale;
        m.hasPose = s.hasPose;
    }
    template <class M> void copy(M& to, const M& from) const { to = from; }
};

} // namespace

VYRX_DEFINE_FULL_MEMBERS(VySpDxf, VyShapeSymbol, 1u);
const int16_t VySpDxf::kStreamVersion = 1;

template <> struct formwell::FieldTable<VySpDxf> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VySpDxf::kStreamVersion;
    static constexpr int16_t kRead = 2;
    static const wchar_t* name() { return L"VySpDxf"; }
    static auto fields()
    {
        // The same member appears twice: its path is in both versions, its pose only from version
        // 2 on. For an older record the default reference stands in for the pose, which means no
        // pose.
        return std::make_tuple(field(&VySpDxf::m_model, ModelPath()),
                               field(&VySpDxf::m_model, ModelPose(), 2, VySpModelReference()));
    }
    // The pose travels beside the record only when the model has one.
    static bool carryBeside(const VySpDxf& d) { return d.m_model.hasPose != 0; }
};

VySpDxf::VySpDxf() { setColorIndex(VyDbCmColor::kByLayer); }
VySpDxf::VySpDxf(const VySpDxf& other) : VyShapeSymbol() { *this = other; }
VySpDxf& VySpDxf::operator=(const VySpDxf& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpDxf::~VySpDxf() = default;

FORMWELL_MODEL_INFO(VySpDxf)

int VySpDxf::subWorldDraw(QnGiWorldDraw* draw)
{
    return drawPosed(draw, m_model, &QnGiWorldGeometry::loadDxfAxisAngle,
                     &QnGiWorldGeometry::loadDxf);
}

// Version 1: the path alone; a pose travels beside the record.
Ncad::ErrorStatus VySpDxf::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpDxf::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}

VYRX_DEFINE_FULL_MEMBERS(VySpIve, VyShapeSymbol, 1u);
const int16_t VySpIve::kStreamVersion = 1;

VySpIve::VySpIve() { setColorIndex(255); }
VySpIve::VySpIve(const VySpIve& other) : VyShapeSymbol() { *this = other; }
VySpIve& VySpIve::operator=(const VySpIve& other)
{
    // Copies by hand, as this class has no field table; the reference brings path and pose
    // together.
    if (this != &other) {
        formwell::copyShapePart(this, other);
        m_model = other.m_model;
    }
    return *this;
}
VySpIve::~VySpIve() = default;

FORMWELL_MODEL_INFO(VySpIve)

int VySpIve::subWorldDraw(QnGiWorldDraw* draw)
{
    return drawPosed(draw, m_model, &QnGiWorldGeometry::loadIveAxisAngle,
                     &QnGiWorldGeometry::loadIve);
}

// The record is the shape-symbol part alone; path and pose travel beside
// it.
Ncad::ErrorStatus VySpIve::fileOutFields(QnDbFiler* filer) const
{
    assertReadEnabled();
    formwell::RecordExtras extras(L"VySpIve", 1);
    // The extras must be complete before they are attached to the object on the next line.
    carryReference(extras, m_model, true);
    // Attaches the extras for the length of this call. The object needs its name: an unnamed
    // temporary would be destroyed at the end of its statement, before the base class writes the
    // record.
    const formwell::RecordExtras::OnRecord carried(this, extras);
    return VyShapeSymbol::fileOutFields(filer);
}

Ncad::ErrorStatus VySpIve::fileInFields(QnDbFiler* filer)
{
    assertWriteEnabled();
    // Drops what an earlier read left on the object, so that takeFrom below finds only what came
    // with this record.
    formwell::dropRecordExtras(this);
    const Ncad::ErrorStatus base = VyShapeSymbol::fileInFields(filer);
    if (base != Ncad::eOk)
        return base;
    formwell::RecordExtras extras(L"VySpIve", 1);
    const bool extended = extras.takeFrom(this);
    // A record of the shape-symbol part alone; those written before held a
    // version, the path and the pose after it.
    if (filer->bytesRemaining() == 0) {
        // Without carried extras the model reference stays as it is, and the read still succeeds.
        if (extended)
            takeCarriedReference(extras, true, m_model);
        return filer->filerStatus();
    }
    int16_t version = 0;
    if (filer->readInt16(&version) != Ncad::eOk)
        return filer->filerStatus();
    // A version above the one known here cannot be interpreted, so the object is left to be kept
    // as a proxy.
    if (version > kStreamVersion)
        return Ncad::eMakeMeProxy;
    // Zero or a negative number is not followed by fields; the reference stays unchanged and the
    // filer's status decides the result.
    if (version <= 0)
        return filer->filerStatus();
    return readPosed(filer, true, m_model);
}

// ---- models kept as scene-graph streams ----------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpFbx, VyShapeSymbol, 1u);
const int16_t VySpFbx::kStreamVersion = 1;

template <> struct formwell::FieldTable<VySpFbx> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VySpFbx::kStreamVersion;
    static constexpr int16_t kRead = 1;
    static const wchar_t* name() { return L"VySpFbx"; }
    static auto fields()
    {
        // The path comes first, then the stream of the model. The node belongs to the running
        // graphics module and means nothing in a file, so after loading it is made again from the
        // bytes.
        return std::make_tuple(field(&VySpFbx::m_model, ModelPath()),
                               field(&VySpFbx::m_modelBytes, Bytes32()),
                               field(&VySpFbx::m_modelNode, NotFiled()));
    }
};

VySpFbx::VySpFbx() { setColorIndex(VyDbCmColor::kByLayer); }
VySpFbx::VySpFbx(const VySpFbx& other) : VyShapeSymbol() { *this = other; }
VySpFbx& VySpFbx::operator=(const VySpFbx& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
VySpFbx::~VySpFbx() = default;

FORMWELL_MODEL_INFO(VySpFbx)

// The stream of the node is taken while the geometry that made it is at
// hand, so filing never reaches back into a draw context that may be gone.
int VySpFbx::subWorldDraw(QnGiWorldDraw* draw)
{
    QnGiWorldGeometry* g = formwell::geometryOf(draw);
    if (!g)
        return 1;
    // Three states are told apart. An entity fresh from a record has bytes but no node and is
    // rebuilt from them; one already drawn has its node and adds it again; a new one has neither
    // and loads its file. The file is therefore not needed once the bytes are in the record.
    if (!m_modelBytes.empty() && !m_modelNode) {
        m_modelNode = g->loadModelFromBuffer(m_modelBytes.data(), m_modelBytes.size());
    } else if (m_modelNode) {
        g->addModelNode(m_modelNode);
    } else {
        // If the file cannot be loaded the node stays null, and the next draw tries again.
        m_modelNode = g->loadModelFile(m_model.modelPath.c_str());
        if (m_modelNode) {
            size_t length = 0;
            unsigned char* bytes = g->saveModelToBuffer(m_modelNode, length);
            // Without a stream the bytes stay empty. The node can still be drawn in this session,
            // and the record then holds the path with a length of zero.
            if (bytes) {
                m_modelBytes.assign(bytes, bytes + length);
                // The vector has its own copy by now, so the buffer goes back to the graphics
                // module that allocated it.
                g->freeBufferArray(&bytes, 1);
            }
        }
    }
    return 1;
}

Ncad::ErrorStatus VySpFbx::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpFbx::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}

// ---- universal textured triangle set ---------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VySpUnivesal, VyShapeSymbol, 1u);
const int16_t VySpUnivesal::kStreamVersion = 1;

namespace {

// A point list by value after its UInt64 count.
struct PointList64 {
    template <class M> using Stage = std::vector<QnGePoint>;
    template <class M> static std::vector<QnGePoint> initial(const M&) { return {}; }
    template <class M> void put(QnDbFiler* f, const M& m) const
    {
        f->writeUInt64(m.size());
        for (const QnGePoint& p : m)
            f->writePoint3d(p);
    }
    template <class M> void take(QnDbFiler* f, std::vector<QnGePoint>& s) const
    {
        uint64_t n = 0;
        // A point takes 24 bytes, three doubles of 8. The count is checked against this before the
        // vector is sized: 1000 points need 24000 bytes in the record. On failure the list stays
        // empty.
        if (f->readUInt64(&n) != Ncad::eOk || !f->checkCount(n, 24, INT32_MAX))
            return;
        s.resize(static_cast<size_t>(n));
        for (QnGePoint& p : s)
            f->readPoint3d(&p);
    }
    template <class M> void store(M& m, std::vector<QnGePoint>& s) const { m.swap(s); }
    template <class M> void copy(M& to, const M& from) const { to = from; }
};

// An owned model entity filed whole (its own base part and fields); a status
// of its own becomes the filer's.
struct OwnedModel {
    // The staged model is a complete entity held by a shared pointer, so it is destroyed by itself
    // when the read is given up.
    template <class M> using Stage = std::shared_ptr<VySp3ds>;
    template <class M> static std::shared_ptr<VySp3ds> initial(const M&)
    {
        return std::make_shared<VySp3ds>();
    }
    template <class M> void put(QnDbFiler* f, const M& m) const
    {
        formwell::passStatus(f, m->fileOut(f));
    }
    template <class M> void take(QnDbFiler* f, std::shared_ptr<VySp3ds>& s) const
    {
        formwell::passStatus(f, s->fileIn(f));
    }
    // Assigns the contents and leaves the pointer alone, so the entity keeps the model it
    // allocated and the staged one can go.
    template <class M> void store(M& m, std::shared_ptr<VySp3ds>& s) const { *m = *s; }
    // Copies from model to model. Copying the pointer would give two entities the same model, and
    // both destructors would delete it.
    template <class M> void copy(M& to, const M& from) const { *to = *from; }
};

} // namespace

template <> struct formwell::FieldTable<VySpUnivesal> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VySpUnivesal::kStreamVersion;
    static constexpr int16_t kRead = VySpUnivesal::kStreamVersion;
    static const wchar_t* name() { return L"VySpUnivesal"; }
    static auto fields()
    {
        return std::make_tuple(field(&VySpUnivesal::m_points, PointList64()),
                               field(&VySpUnivesal::m_inner, OwnedModel()),
                               field(&VySpUnivesal::m_texturePoints, NotFiled()),
                               field(&VySpUnivesal::m_triangles, NotFiled()));
    }
    // The triangles are not filed because they follow entirely from the points; they are built
    // again once the points are in place.
    static void afterRead(VySpUnivesal& u) { u.rebuildTriangles(); }
};

VySpUnivesal::VySpUnivesal() : m_inner(new VySp3ds) {}
// The inner model has to exist before the assignment, which copies into it and does not create
// one.
VySpUnivesal::VySpUnivesal(const VySpUnivesal& other) : VyShapeSymbol(), m_inner(new VySp3ds)
{
    *this = other;
}
VySpUnivesal& VySpUnivesal::operator=(const VySpUnivesal& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}
// The model is created in both constructors and its pointer is not replaced afterwards, so one
// delete here is enough.
VySpUnivesal::~VySpUnivesal() { delete m_inner; }

void VySpUnivesal::Set3DSData(const wchar_t* path, QnGiWorldDraw* draw)
{
    assertWriteEnabled();
    m_inner->SetModelInfo(path);
    // The result is not used. If there is no geometry or the file cannot be read, the path is
    // still set, and drawing the inner model tries the file again.
    m_inner->setAttributes(draw);
}

void VySpUnivesal::PointArray(const WqArray<QnGePoint>& points)
{
    assertWriteEnabled();
    // The points are copied and replace the earlier ones; an empty array clears the list.
    m_points.assign(points.asArrayPtr(), points.asArrayPtr() + points.length());
    rebuildTriangles();
}

void VySpUnivesal::rebuildTriangles()
{
    // Cleared before the count is examined, so indexes of an earlier point list do not remain when
    // the new one yields no triangles.
    m_triangles.clear();
    const size_t n = m_points.size();
    // The points must come in whole groups of three. Seven points give no triangles at all, not
    // two with one point left over.
    if (n == 0 || n % 3 != 0)
        return;
    // Each run of three points is one triangle and no point is shared: six points give (0, 1, 2)
    // and (3, 4, 5).
    for (size_t i = 0; i < n / 3; ++i)
        m_triangles.push_back(tagGeIndex3{static_cast<int32_t>(3 * i),
                                          static_cast<int32_t>(3 * i + 1),
                                          static_cast<int32_t>(3 * i + 2)});
}

int VySpUnivesal::subWorldDraw(QnGiWorldDraw* draw)
{
    assertWriteEnabled();
    QnGiWorldGeometry* g = formwell::geometryOf(draw);
    if (!g)
        return 1;
    // Points take precedence over the model. The inner model is drawn only when there are no
    // points, even if the points that are there yield no triangles.
    if (!m_points.empty()) {
        std::vector<int32_t> indices;
        for (const tagGeIndex3& t : m_triangles) {
            indices.push_back(t.a);
            indices.push_back(t.b);
            indices.push_back(t.c);
        }
        // The second count is the number of indexes, not of triangles: two triangles are passed as
        // 6. The null argument is the place of the texture points, which are not handed over.
        g->texturedTriMesh(m_points.data(), static_cast<int32_t>(m_points.size()), nullptr,
                           indices.data(), static_cast<int32_t>(indices.size()), 40.0,
                           VyDbCmColor());
    } else {
        m_inner->worldDraw(draw);
    }
    return 1;
}

Ncad::ErrorStatus VySpUnivesal::fileOutFields(QnDbFiler* filer) const
{
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VySpUnivesal::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
}
