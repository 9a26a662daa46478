// Filing of the small texture value types.
#include "QnDbFiler.h"
#include "QnDbTextureTypes.h"
#include "QnImage.h"

namespace {
// Two UInt16 read into ints, zero-extended.
void readPair16(QnDbFiler* filer, int32_t& a, int32_t& b)
{
    // Going through unsigned values keeps the sign bit out: a stored 65535 comes back as 65535,
    // not as -1.
    uint16_t x = 0, y = 0;
    filer->readUInt16(&x);
    filer->readUInt16(&y);
    a = x;
    b = y;
}
} // namespace

Ncad::ErrorStatus TextureRWTool::writeRepeatStruct(const RepeatStruct& v, QnDbFiler* filer)
{
    // Only the low 16 bits are filed, so the repeats must lie within 0 to 65535 to survive; 70000
    // would come back as 4464.
    m_scratch = static_cast<uint16_t>(v.repeatS);
    filer->writeUInt16(m_scratch);
    m_scratch = static_cast<uint16_t>(v.repeatT);
    filer->writeUInt16(m_scratch);
    filer->writeDouble(v.param1);
    filer->writeDouble(v.param2);
    // The flag sits between the second and third parameter, and readRepeatStruct depends on
    // exactly this order.
    filer->writeBool(v.flag);
    filer->writeDouble(v.param3);
    filer->writeDouble(v.param4);
    return filer->filerStatus();
}

Ncad::ErrorStatus TextureRWTool::readRepeatStruct(RepeatStruct& value, QnDbFiler* filer)
{
    // Reading goes into a local value that is copied out only if the filer reports no error after
    // the last field, so a broken stream leaves the caller's value unchanged. The other read
    // methods for value types work the same way.
    RepeatStruct v;
    readPair16(filer, v.repeatS, v.repeatT);
    filer->readDouble(&v.param1);
    filer->readDouble(&v.param2);
    filer->readBool(&v.flag);
    filer->readDouble(&v.param3);
    filer->readDouble(&v.param4);
    Ncad::ErrorStatus es = filer->filerStatus();
    if (es == Ncad::eOk)
        value = v;
    return es;
}

Ncad::ErrorStatus TextureRWTool::writeVec2d(const vec2d& v, QnDbFiler* filer)
{
    filer->writeDouble(v.x);
    filer->writeDouble(v.y);
    return filer->filerStatus();
}

Ncad::ErrorStatus TextureRWTool::readVec2d(vec2d& value, QnDbFiler* filer)
{
    vec2d v;
    filer->readDouble(&v.x);
    filer->readDouble(&v.y);
    Ncad::ErrorStatus es = filer->filerStatus();
    if (es == Ncad::eOk)
        value = v;
    return es;
}

Ncad::ErrorStatus TextureRWTool::writeTextureCoord(const textureCoord& v, QnDbFiler* filer)
{
    // No count is filed: the number of points is fixed by the array, and writer and reader must
    // agree on it. The status of each point is not looked at, only the filer's status at the end.
    for (const vec2d& p : v.st)
        writeVec2d(p, filer);
    return filer->filerStatus();
}

Ncad::ErrorStatus TextureRWTool::readTextureCoord(textureCoord& value, QnDbFiler* filer)
{
    textureCoord v;
    // Reads x then y for each point, the layout writeVec2d produces.
    for (vec2d& p : v.st) {
        filer->readDouble(&p.x);
        filer->readDouble(&p.y);
    }
    Ncad::ErrorStatus es = filer->filerStatus();
    if (es == Ncad::eOk)
        value = v;
    return es;
}

// Each coordinate is cut to 16 bits, as with the repeats.
Ncad::ErrorStatus TextureRWTool::writeVec2i(const vec2i& v, QnDbFiler* filer)
{
    m_scratch = static_cast<uint16_t>(v.x);
    filer->writeUInt16(m_scratch);
    m_scratch = static_cast<uint16_t>(v.y);
    filer->writeUInt16(m_scratch);
    return filer->filerStatus();
}

Ncad::ErrorStatus TextureRWTool::readVec2i(vec2i& value, QnDbFiler* filer)
{
    vec2i v;
    readPair16(filer, v.x, v.y);
    Ncad::ErrorStatus es = filer->filerStatus();
    if (es == Ncad::eOk)
        value = v;
    return es;
}

Ncad::ErrorStatus TextureRWTool::writePixlCoord(const pixelCoord& v, QnDbFiler* filer)
{
    for (const vec2i& p : v.xy)
        writeVec2i(p, filer);
    return filer->filerStatus();
}

Ncad::ErrorStatus TextureRWTool::readPixlCoord(pixelCoord& value, QnDbFiler* filer)
{
    pixelCoord v;
    // One readPair16 for each point matches one writeVec2i; the shared status check follows after
    // the loop.
    for (vec2i& p : v.xy)
        readPair16(filer, p.x, p.y);
    Ncad::ErrorStatus es = filer->filerStatus();
    if (es == Ncad::eOk)
        value = v;
    return es;
}

Ncad::ErrorStatus TextureRWTool::writeQnImage(const QnImage* image, QnDbFiler* filer)
{
    if (!image || !filer)
        return Ncad::eInvalidInput;
    // Only three 16-bit numbers are filed here; name, path and bytes go through
    // QnImage::fileOutFields.
    filer->writeUInt16(static_cast<uint16_t>(image->GetDefinition().value));
    filer->writeUInt16(static_cast<uint16_t>(image->S()));
    filer->writeUInt16(static_cast<uint16_t>(image->T()));
    return filer->filerStatus();
}

Ncad::ErrorStatus TextureRWTool::readQnImage(QnImage* image, QnDbFiler* filer)
{
    if (!image || !filer)
        return Ncad::eInvalidInput;
    uint16_t definition = 0, s = 0, t = 0;
    // All three values are read to keep the stream in step with writeQnImage, but only the
    // definition is passed to the image, and only when all the reads succeeded.
    filer->readUInt16(&definition);
    filer->readUInt16(&s);
    filer->readUInt16(&t);
    Ncad::ErrorStatus es = filer->filerStatus();
    if (es == Ncad::eOk) {
        m_scratch = definition;
        QnImage::Definition d{m_scratch};
        image->SetDefinition(d);
    }
    return es;
}
