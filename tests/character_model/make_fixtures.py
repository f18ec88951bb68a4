#!/usr/bin/env python3
"""Writes the import fixtures: a textured, skinned, animated banner in glTF.

A strip 1 wide and 2 tall in the XY plane, facing +Z (glTF's front), on two
joints: the lower half follows the root, the upper half the second joint,
which swings 30 degrees about Z and back over two seconds. Its texture is
2 x 2 texels: red and green on top, blue and white below. Two files:
  banner_embedded.gltf  the image inside the file, as a data URI (what .glb
                        files and most exporters do)
  banner_external.gltf  the image beside it as "Banner Skin.PNG", while the
                        file on disk is "banner skin.png" (a Windows artist's
                        case)
Run from this folder: python3 make_fixtures.py
"""
import base64
import json
import math
import struct
import zlib


def png(width, height, rgba_rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


TEXTURE = png(2, 2, [[255, 0, 0, 255, 0, 255, 0, 255], [0, 0, 255, 255, 255, 255, 255, 255]])

# Three rows of two vertices: y = 0, 1, 2.
positions = [(x, y, 0.0) for y in (0.0, 1.0, 2.0) for x in (0.0, 1.0)]
normals = [(0.0, 0.0, 1.0)] * 6
uvs = [(x, 1.0 - y / 2.0) for (x, y, _) in positions]  # glTF: v = 0 at the image's top
joints = [(0, 1, 0, 0)] * 6
weights = [(1.0, 0.0, 0.0, 0.0)] * 2 + [(0.5, 0.5, 0.0, 0.0)] * 2 + [(0.0, 1.0, 0.0, 0.0)] * 2
# Counter-clockwise seen from +Z, glTF's front faces.
indices = [0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4]
identity = [1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0]
upper_inverse = identity[:12] + [0, -1.0, 0, 1.0]  # column-major: translation (0, -1, 0)
times = [0.0, 1.0, 2.0]
half = math.radians(15)
rotations = [(0, 0, 0, 1.0), (0, 0, math.sin(half), math.cos(half)), (0, 0, 0, 1.0)]


def build(image):
    data = b""
    views, accessors = [], []

    def add(values, fmt, component, kind, count, minmax=False):
        nonlocal data
        while len(data) % 4:
            data += b"\x00"
        blob = b"".join(struct.pack("<" + fmt, *v) if isinstance(v, tuple) else struct.pack("<" + fmt, v)
                        for v in values)
        views.append({"buffer": 0, "byteOffset": len(data), "byteLength": len(blob)})
        accessor = {"bufferView": len(views) - 1, "componentType": component, "count": count, "type": kind}
        if minmax:
            accessor["min"] = [min(v[i] for v in values) for i in range(3)]
            accessor["max"] = [max(v[i] for v in values) for i in range(3)]
        accessors.append(accessor)
        data += blob
        return len(accessors) - 1

    FLOAT, USHORT = 5126, 5123
    a_pos = add(positions, "3f", FLOAT, "VEC3", 6, True)
    a_nrm = add(normals, "3f", FLOAT, "VEC3", 6)
    a_uv = add(uvs, "2f", FLOAT, "VEC2", 6)
    a_jnt = add(joints, "4H", USHORT, "VEC4", 6)
    a_wgt = add(weights, "4f", FLOAT, "VEC4", 6)
    a_idx = add(indices, "H", USHORT, "SCALAR", len(indices))
    a_ibm = add([tuple(identity), tuple(upper_inverse)], "16f", FLOAT, "MAT4", 2)
    a_time = add(times, "f", FLOAT, "SCALAR", 3)
    accessors[a_time]["min"], accessors[a_time]["max"] = [0.0], [2.0]
    a_rot = add(rotations, "4f", FLOAT, "VEC4", 3)

    return {
        "asset": {"version": "2.0", "generator": "make_fixtures.py"},
        "scene": 0,
        "scenes": [{"nodes": [0, 1]}],
        "nodes": [
            {"name": "Banner", "mesh": 0, "skin": 0},
            {"name": "Pole", "children": [2]},
            {"name": "Flag", "translation": [0.0, 1.0, 0.0]},
        ],
        "meshes": [{"primitives": [{
            "attributes": {"POSITION": a_pos, "NORMAL": a_nrm, "TEXCOORD_0": a_uv, "JOINTS_0": a_jnt,
                           "WEIGHTS_0": a_wgt},
            "indices": a_idx, "material": 0}]}],
        "skins": [{"inverseBindMatrices": a_ibm, "joints": [1, 2]}],
        "animations": [{"name": "Swing",
                        "channels": [{"sampler": 0, "target": {"node": 2, "path": "rotation"}}],
                        "samplers": [{"input": a_time, "interpolation": "LINEAR", "output": a_rot}]}],
        "materials": [{"name": "Cloth", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}],
        "textures": [{"source": 0}],
        "images": [image],
        "buffers": [{"byteLength": len(data),
                     "uri": "data:application/octet-stream;base64," + base64.b64encode(data).decode()}],
        "bufferViews": views,
        "accessors": accessors,
    }


def write(name, image):
    with open(name, "w") as f:
        json.dump(build(image), f, indent=1)
        f.write("\n")


write("banner_embedded.gltf", {"uri": "data:image/png;base64," + base64.b64encode(TEXTURE).decode()})
write("banner_external.gltf", {"uri": "Banner%20Skin.PNG"})
with open("banner skin.png", "wb") as f:
    f.write(TEXTURE)
