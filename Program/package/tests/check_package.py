#!/usr/bin/python3
"""Independent check of a published package: every sub-element id names a
mesh of its kind in its geometry file (read with libopenctm through ctypes),
every material id is in Materials.json and every image in Images/; the
property database holds its three tables. Prints OK or the first fault."""
import ctypes
import ctypes.util
import json
import sqlite3
import sys
import tempfile
import zipfile

CTM_IMPORT = 0x0101
CTM_NONE = 0
CTM_VERTEX_COUNT = 0x0301
CTM_TRIANGLE_COUNT = 0x0302
CTM_INDICES = 0x0601



def fail(message):
    print("FAULT: " + message)
    sys.exit(1)


def load_one(ctm, data):
    """Loads one mesh from bytes that start with it; None when they do not
    hold a whole mesh."""
    with tempfile.NamedTemporaryFile(suffix=".ctm") as part:
        part.write(data)
        part.flush()
        context = ctm.ctmNewContext(CTM_IMPORT)
        ctm.ctmLoad(context, part.name.encode())
        result = None
        if ctm.ctmGetError(context) == CTM_NONE:
            vertices = ctm.ctmGetInteger(context, CTM_VERTEX_COUNT)
            triangles = ctm.ctmGetInteger(context, CTM_TRIANGLE_COUNT)
            pointer = ctm.ctmGetIntegerArray(context, CTM_INDICES)
            result = (vertices, [pointer[i] for i in range(triangles * 3)])
        ctm.ctmFreeContext(context)
        return result


def load_meshes(ctm, data):
    """Splits a geometry file into its meshes, (vertex count, indices) each:
    a mesh runs from its "OCTM" header to the next header at which the bytes
    before load as one whole mesh."""
    starts = []
    at = data.find(b"OCTM")
    while at >= 0:
        starts.append(at)
        at = data.find(b"OCTM", at + 1)
    if not starts or starts[0] != 0:
        fail("a geometry file does not start with a mesh")
    starts.append(len(data))
    meshes = []
    begin = 0
    for end in starts[1:]:
        mesh = load_one(ctm, data[begin:end])
        if mesh is not None:
            meshes.append(mesh)
            begin = end
    if begin != len(data):
        fail("mesh %d of a geometry file does not load" % len(meshes))
    return meshes


def main(package):
    ctm = ctypes.CDLL(ctypes.util.find_library("openctm") or "libopenctm.so.1")
    ctm.ctmNewContext.restype = ctypes.c_void_p
    ctm.ctmNewContext.argtypes = [ctypes.c_uint]
    ctm.ctmLoad.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    ctm.ctmGetError.argtypes = [ctypes.c_void_p]
    ctm.ctmGetError.restype = ctypes.c_uint
    ctm.ctmGetInteger.argtypes = [ctypes.c_void_p, ctypes.c_uint]
    ctm.ctmGetInteger.restype = ctypes.c_uint
    ctm.ctmGetIntegerArray.argtypes = [ctypes.c_void_p, ctypes.c_uint]
    ctm.ctmGetIntegerArray.restype = ctypes.POINTER(ctypes.c_uint)
    ctm.ctmFreeContext.argtypes = [ctypes.c_void_p]

    with zipfile.ZipFile(package) as archive:
        if archive.testzip() is not None:
            fail("bad entry checksum")
        names = archive.namelist()
        if len(names) != len(set(names)):
            fail("duplicate entries")
        for name in names:
            if name.startswith("/") or ".." in name.split("/") or "\\" in name:
                fail("unsafe entry " + name)

        def member(name):
            text = archive.read(name).decode("gbk")
            if "\n" in text.replace("\r\n", ""):
                fail(name + " has a bare line feed")
            return json.loads(text)

        base = member("BaseInfo.json")
        for key, value in (("Dbpath", "Data"), ("Gpath", "Geometry"), ("Ipath", "Images"),
                           ("Epath", "Elements"), ("Etpath", "ElementsTree"), ("Cpath", "Camera")):
            if base.get(key) != value:
                fail("BaseInfo.json lacks " + key)
        materials = member("Elements/Materials.json") or {}
        metadata = member("Elements/GeometryMetadata.json")
        member("ElementsTree/ElementsTree.json")
        images = {n[len("Images/"):] for n in names if n.startswith("Images/") and not n.endswith("/")}
        for mid, material in materials.items():
            if material["Imp"] and material["Imp"] not in images:
                fail("image %s of material %s missing" % (material["Imp"], mid))
        geometry = {}
        for name in names:
            if name.startswith("Geometry/") and not name.endswith("/"):
                geometry[name[len("Geometry/"):]] = load_meshes(ctm, archive.read(name))
        if not isinstance(metadata, list):
            fail("GeometryMetadata.json is no array")
        subs = 0
        for n, entry in enumerate(metadata):
            if entry.get("Gfn") != str(n) or str(n) not in geometry:
                fail("group %d has no geometry file" % n)
            for element in entry["Group"][0].get("Eles") or []:
                if element is None:
                    continue
                for sid, record in element.get("Subcid", {}).items():
                    file_name, index, kind = sid.rsplit("-", 2)
                    meshes = geometry.get(file_name)
                    if meshes is None or int(index) >= len(meshes):
                        fail("sub-element %s names no mesh" % sid)
                    vertices, indices = meshes[int(index)]
                    outline = all(indices[i + 1] == indices[i + 2] for i in range(0, len(indices), 3))
                    if (kind == "1") != outline:
                        fail("sub-element %s names a mesh of the other kind" % sid)
                    if kind == "0" and record["Mid"] not in materials:
                        fail("material %s of %s missing" % (record["Mid"], sid))
                    if len(record["Trs"]) != 1 or len(record["Trs"][0].split(",")) != 16:
                        fail("placement of %s malformed" % sid)
                    subs += 1
        with tempfile.NamedTemporaryFile(suffix=".db") as db_file:
            db_file.write(archive.read("Data/ElementProperty.db"))
            db_file.flush()
            db = sqlite3.connect(db_file.name)
            for table in ("ElementProperty", "stdProperty", "ViewPoint"):
                db.execute("select count(*) from " + table).fetchone()
            db.close()
    print("OK %d sub-elements" % subs)


if __name__ == "__main__":
    main(sys.argv[1])
