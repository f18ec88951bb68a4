#!/usr/bin/env python3
"""Writes the import fixtures: a textured banner, a game's player and a quadruped.

A strip 1 wide and 2 tall in the XY plane, facing +Z (glTF's front), on two
joints: the lower half follows the root, the upper half the second joint,
which swings 30 degrees about Z and back over two seconds. Its texture is
2 x 2 texels: red and green on top, blue and white below. Two files:
  banner_embedded.gltf  the image inside the file, as a data URI (what .glb
                        files and most exporters do)
  banner_external.gltf  the image beside it as "Banner Skin.PNG", while the
                        file on disk is "banner skin.png" (a Windows artist's
                        case)
  banner.glb            one binary file, the image in its buffer named
                        "banner.glb" like the file itself

player.b3d: a game's player character as Blitz3D files keep it: one
  timeline of frames, stand (1-20, a sway) then walk (21-40, legs swinging,
  travelling 0.95 along its front, +Z), while the file says the animation is
  30 frames long, which Assimp's validation refuses; no texture (the game
  supplies it); boxes alike from the front and the back, so only the walk
  tells which way it faces.
quadruped.gltf: a four-legged figure made with Z up and its front along +Y
  (as a Z-up tool writes it without converting): body 1.6 long, 1.3 tall and
  0.6 wide, walking 1.5 along +Y in one second on swinging legs.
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


def write_glb(name):
    """The banner as one binary file, its image in the buffer, named (as an
    exporter may name it) after the file itself."""
    gltf = build({"name": name, "mimeType": "image/png"})
    data = base64.b64decode(gltf["buffers"][0]["uri"].split(",", 1)[1])
    while len(data) % 4:
        data += b"\x00"
    gltf["bufferViews"].append({"buffer": 0, "byteOffset": len(data), "byteLength": len(TEXTURE)})
    gltf["images"][0]["bufferView"] = len(gltf["bufferViews"]) - 1
    data += TEXTURE
    while len(data) % 4:
        data += b"\x00"
    gltf["buffers"] = [{"byteLength": len(data)}]
    text = json.dumps(gltf).encode()
    while len(text) % 4:
        text += b" "
    body = struct.pack("<I", len(text)) + b"JSON" + text + struct.pack("<I", len(data)) + b"BIN\x00" + data
    with open(name, "wb") as f:
        f.write(b"glTF" + struct.pack("<II", 2, 12 + len(body)) + body)


write_glb("banner.glb")
write("banner_external.gltf", {"uri": "Banner%20Skin.PNG"})
with open("banner skin.png", "wb") as f:
    f.write(TEXTURE)


# ---- Boxes, shared by the player and the quadruped -------------------------

def box(lo, hi):
    """Vertices (position, normal) and triangles of an axis-aligned box, each
    triangle counter-clockwise seen from outside (right-handed)."""
    verts, tris = [], []
    for axis in range(3):
        for side in (0, 1):
            n = [0.0, 0.0, 0.0]
            n[axis] = 1.0 if side else -1.0
            u, v = (axis + 1) % 3, (axis + 2) % 3
            first = len(verts)
            for corner in range(4):
                p = [0.0, 0.0, 0.0]
                p[axis] = hi[axis] if side else lo[axis]
                p[u] = hi[u] if corner in (1, 2) else lo[u]
                p[v] = hi[v] if corner >= 2 else lo[v]
                verts.append((tuple(p), tuple(n)))
            order = (0, 1, 2, 0, 2, 3) if side else (0, 2, 1, 0, 3, 2)
            tris += [first + k for k in order]
    return verts, tris


def quat_x(degrees):
    half = math.radians(degrees) / 2
    return (math.cos(half), math.sin(half), 0.0, 0.0)  # w, x, y, z


# ---- player.b3d ---------------------------------------------------------------

def b3d_chunk(tag, body):
    return tag + struct.pack("<i", len(body)) + body


def b3d_string(text):
    return text.encode() + b"\x00"


def write_player(name):
    # Parts: (bone, lo, hi) in the mesh's space, Y up, the front +Z.
    parts = [("Hips", (-0.3, 1.0, -0.15), (0.3, 1.8, 0.15)), ("Hips", (-0.15, 1.8, -0.15), (0.15, 2.1, 0.15)),
             ("LeftLeg", (-0.28, 0.0, -0.1), (-0.06, 1.0, 0.1)), ("RightLeg", (0.06, 0.0, -0.1), (0.28, 1.0, 0.1))]
    verts, tris, owner = [], [], []
    for bone, lo, hi in parts:
        v, t = box(lo, hi)
        # Blitz3D is left-handed, its front faces clockwise: the same
        # triangles, read in left-handed axes, are.
        for i in range(0, len(t), 3):
            tris.append((len(verts) + t[i], len(verts) + t[i + 1], len(verts) + t[i + 2]))
        verts += v
        owner += [bone] * len(v)
    vrts = struct.pack("<iii", 1, 0, 0) + b"".join(struct.pack("<6f", *p, *n) for p, n in verts)
    trs = struct.pack("<i", 0) + b"".join(struct.pack("<3i", *t) for t in tris)
    mesh = b3d_chunk(b"MESH", struct.pack("<i", 0) + b3d_chunk(b"VRTS", vrts) + b3d_chunk(b"TRIS", trs))

    def keys(frames):
        flags = 1 | 4
        body = struct.pack("<i", flags)
        for frame, position, rotation in frames:
            body += struct.pack("<i3f4f", frame, *position, *rotation)
        return b3d_chunk(b"KEYS", body)

    def bone_weights(bone):
        return b3d_chunk(b"BONE", b"".join(struct.pack("<if", i, 1.0) for i, o in enumerate(owner) if o == bone))

    def node(label, position, children):
        return b3d_chunk(b"NODE", b3d_string(label) + struct.pack("<3f3f4f", *position, 1, 1, 1, 1, 0, 0, 0)
                         + children)

    identity = (1.0, 0.0, 0.0, 0.0)
    hips, left, right = [], [], []
    for frame in range(1, 41):
        if frame <= 20:  # stand: a slight sway
            hips.append((frame, (0.0, 1.0 + 0.01 * math.sin(frame / 20 * 2 * math.pi), 0.0), identity))
            left.append((frame, (-0.17, 0.0, 0.0), identity))
            right.append((frame, (0.17, 0.0, 0.0), identity))
        else:  # walk: forward along +Z, legs swinging
            phase = (frame - 21) / 20 * 2 * math.pi
            hips.append((frame, (0.0, 1.0, 0.05 * (frame - 21)), identity))
            left.append((frame, (-0.17, 0.0, 0.0), quat_x(25 * math.sin(phase))))
            right.append((frame, (0.17, 0.0, 0.0), quat_x(-25 * math.sin(phase))))
    # The legs hang from the hips: their boxes run from y = 0 to 1 in the
    # mesh, so their nodes sit at the hip joint with the box below.
    legs = (node("LeftLeg", (-0.17, 0.0, 0.0), bone_weights("LeftLeg") + keys(left))
            + node("RightLeg", (0.17, 0.0, 0.0), bone_weights("RightLeg") + keys(right)))
    skeleton = node("Hips", (0.0, 1.0, 0.0), bone_weights("Hips") + keys(hips) + legs)
    anim = b3d_chunk(b"ANIM", struct.pack("<iif", 0, 30, 20.0))  # says 30 frames; the keys reach 40
    root = node("Player", (0.0, 0.0, 0.0), mesh + skeleton + anim)
    brush = b3d_chunk(b"BRUS", struct.pack("<i", 0) + b3d_string("Skin") + struct.pack("<5f2i", 1, 1, 1, 1, 0, 1, 0))
    with open(name, "wb") as f:
        f.write(b3d_chunk(b"BB3D", struct.pack("<i", 1) + brush + root))


write_player("player.b3d")


# ---- quadruped.gltf -------------------------------------------------------------

def write_quadruped(name):
    # Source axes: Z up, front +Y. Parts and the joint (node) each follows.
    parts = [(0, (-0.3, -0.8, 0.6), (0.3, 0.8, 1.1)), (0, (-0.15, 0.8, 0.9), (0.15, 1.2, 1.3))]
    legs = [(-0.2, 0.6), (0.2, 0.6), (-0.2, -0.6), (0.2, -0.6)]
    for i, (x, y) in enumerate(legs):
        parts.append((i + 1, (x - 0.07, y - 0.07, 0.0), (x + 0.07, y + 0.07, 0.62)))
    positions, normals, joints, weights, indices = [], [], [], [], []
    for joint, lo, hi in parts:
        v, t = box(lo, hi)
        indices += [len(positions) + k for k in t]
        for p, n in v:
            positions.append(p)
            normals.append(n)
            joints.append((joint, 0, 0, 0))
            weights.append((1.0, 0.0, 0.0, 0.0))
    data = b""
    views, accessors = [], []

    def add(values, fmt, component, kind, minmax=False):
        nonlocal data
        while len(data) % 4:
            data += b"\x00"
        blob = b"".join(struct.pack("<" + fmt, *(v if isinstance(v, tuple) else (v,))) for v in values)
        views.append({"buffer": 0, "byteOffset": len(data), "byteLength": len(blob)})
        accessor = {"bufferView": len(views) - 1, "componentType": component, "count": len(values), "type": kind}
        if minmax:
            width = len(values[0]) if isinstance(values[0], tuple) else 1
            column = (lambda v, i: v[i]) if width > 1 else (lambda v, i: v)
            accessor["min"] = [min(column(v, i) for v in values) for i in range(width)]
            accessor["max"] = [max(column(v, i) for v in values) for i in range(width)]
        accessors.append(accessor)
        data += blob
        return len(accessors) - 1

    FLOAT, USHORT = 5126, 5123
    a_pos = add(positions, "3f", FLOAT, "VEC3", True)
    a_nrm = add(normals, "3f", FLOAT, "VEC3")
    a_jnt = add(joints, "4H", USHORT, "VEC4")
    a_wgt = add(weights, "4f", FLOAT, "VEC4")
    a_idx = add(indices, "H", USHORT, "SCALAR")
    # Joints: the spine at the body's middle, the legs at their tops.
    spine = (0.0, 0.0, 0.85)
    leg_tops = [(x, y, 0.62) for x, y in legs]

    def inverse_translation(t):
        return tuple([1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0, 0, -t[0], -t[1], -t[2], 1.0])

    a_ibm = add([inverse_translation(spine)] + [inverse_translation(t) for t in leg_tops], "16f", FLOAT, "MAT4")
    times = [i / 10 for i in range(11)]
    a_time = add(times, "f", FLOAT, "SCALAR", True)
    a_walk = add([(0.0, 1.5 * t, 0.85) for t in times], "3f", FLOAT, "VEC3")

    def swing(sign):
        out = []
        for t in times:
            half = math.radians(20 * sign * math.sin(t * 2 * math.pi)) / 2
            out.append((math.sin(half), 0.0, 0.0, math.cos(half)))  # x, y, z, w about X
        return add(out, "4f", FLOAT, "VEC4")

    channels, samplers = [{"sampler": 0, "target": {"node": 1, "path": "translation"}}], \
        [{"input": a_time, "interpolation": "LINEAR", "output": a_walk}]
    for i, sign in enumerate((1, -1, -1, 1)):
        samplers.append({"input": a_time, "interpolation": "LINEAR", "output": swing(sign)})
        channels.append({"sampler": i + 1, "target": {"node": i + 2, "path": "rotation"}})
    leg_nodes = [{"name": "Leg%d" % i, "translation": [t[0] - spine[0], t[1] - spine[1], t[2] - spine[2]]}
                 for i, t in enumerate(leg_tops)]
    gltf = {
        "asset": {"version": "2.0", "generator": "make_fixtures.py"},
        "scene": 0,
        "scenes": [{"nodes": [0, 1]}],
        "nodes": [{"name": "Body", "mesh": 0, "skin": 0},
                  {"name": "Spine", "translation": list(spine), "children": [2, 3, 4, 5]}] + leg_nodes,
        "meshes": [{"primitives": [{"attributes": {"POSITION": a_pos, "NORMAL": a_nrm, "JOINTS_0": a_jnt,
                                                   "WEIGHTS_0": a_wgt}, "indices": a_idx}]}],
        "skins": [{"inverseBindMatrices": a_ibm, "joints": [1, 2, 3, 4, 5]}],
        "animations": [{"name": "Walk", "channels": channels, "samplers": samplers}],
        "buffers": [{"byteLength": len(data),
                     "uri": "data:application/octet-stream;base64," + base64.b64encode(data).decode()}],
        "bufferViews": views,
        "accessors": accessors,
    }
    with open(name, "w") as f:
        json.dump(gltf, f, indent=1)
        f.write("\n")


write_quadruped("quadruped.gltf")
