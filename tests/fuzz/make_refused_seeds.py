#!/usr/bin/env python3
# Writes the damaged seeds ("refused-...") of the fuzz targets that read stored records, each from
# an intact seed with one field changed, so that each refusal of the reader has an input:
#   python3 tests/fuzz/make_refused_seeds.py
# The keyed archive format is the one described in platform/runtime/KeyedArchiver.h; this reads it
# into nested tuples (objects as lists, so that a reference is the object itself) and writes it back.
import struct, zlib

class R:
    def __init__(s, b): s.b, s.i, s.names, s.objs = b, 0, [], []
    def byte(s):
        v = s.b[s.i]; s.i += 1; return v
    def varint(s):
        r = sh = 0
        while True:
            c = s.byte(); r |= (c & 0x7f) << sh; sh += 7
            if not c & 0x80: return r
    def take(s, n):
        v = s.b[s.i:s.i+n]; s.i += n; return v
    def name(s):
        n = s.varint()
        if n == 0:
            t = s.take(s.varint()).decode(); s.names.append(t); return t
        return s.names[n-1]
    def value(s):
        t = s.byte()
        if t in (0, 1, 2, 3): return ('t', t)
        if t == 4:
            z = s.varint(); return ('i', (z >> 1) ^ -(z & 1))
        if t == 5: return ('u', s.varint())
        if t == 6: return ('f', s.take(4))
        if t == 7: return ('d', s.take(8))
        if t == 8: return ('s', s.take(s.varint()).decode())
        if t == 9: return ('n', s.name())
        if t == 0xA: return ('date', s.take(8))
        if t == 0xB: return ('data', s.take(s.varint()))
        if t in (0xC, 0xD): return ('arr' if t == 0xC else 'set', [s.value() for _ in range(s.varint())])
        if t == 0xE: return ('dict', [(s.value(), s.value()) for _ in range(s.varint())])
        if t == 0xF:
            n = s.name(); return ('struct', n, s.take(s.varint()))
        if t == 0x10:
            c = s.name(); node = ['obj', c, []]; s.objs.append(node)
            for _ in range(s.varint()):
                f = s.name(); node[2].append((f, s.value()))
            return node
        if t == 0x11: return s.objs[s.varint()]
        raise ValueError(t)

def varint(n):
    o = bytearray()
    while True:
        c = n & 0x7f; n >>= 7
        o.append(c | (0x80 if n else 0))
        if not n: return bytes(o)

class W:
    def __init__(s): s.o, s.names, s.objs = bytearray(), {}, {}
    def name(s, t):
        if t in s.names: s.o += varint(s.names[t] + 1); return
        s.names[t] = len(s.names); b = t.encode(); s.o += b'\0' + varint(len(b)) + b
    def value(s, v):
        k = v[0]
        if k == 't': s.o.append(v[1])
        elif k == 'i': s.o.append(4); s.o += varint(((v[1] << 1) ^ (v[1] >> 63)) & ((1 << 64) - 1))
        elif k == 'u': s.o.append(5); s.o += varint(v[1])
        elif k == 'f': s.o.append(6); s.o += v[1]
        elif k == 'd': s.o.append(7); s.o += v[1]
        elif k == 's': b = v[1].encode(); s.o.append(8); s.o += varint(len(b)) + b
        elif k == 'n': s.o.append(9); s.name(v[1])
        elif k == 'date': s.o.append(0xA); s.o += v[1]
        elif k == 'data': s.o.append(0xB); s.o += varint(len(v[1])) + v[1]
        elif k in ('arr', 'set'):
            s.o.append(0xC if k == 'arr' else 0xD); s.o += varint(len(v[1]))
            for x in v[1]: s.value(x)
        elif k == 'dict':
            s.o.append(0xE); s.o += varint(len(v[1]))
            for a, b in v[1]: s.value(a); s.value(b)
        elif k == 'struct': s.o.append(0xF); s.name(v[1]); s.o += varint(len(v[2])) + v[2]
        elif k == 'obj' and id(v) in s.objs:
            s.o.append(0x11); s.o += varint(s.objs[id(v)])
        elif k == 'obj':
            s.objs[id(v)] = len(s.objs); s.o.append(0x10); s.name(v[1]); s.o += varint(len(v[2]))
            for f, x in v[2]: s.name(f); s.value(x)
        elif k == 'ref': s.o.append(0x11); s.o += varint(v[1])

def load(path):
    b = open(path, 'rb').read()
    assert b[:4] == b'PFKA'
    r = R(b); r.i = 6; n = r.varint(); start = r.i
    root = r.value(); assert r.i == start + n
    return b[4:6], root

def dump(path, version, root):
    w = W(); w.value(root)
    head = b'PFKA' + version + varint(len(w.o))
    body = head + bytes(w.o)
    open(path, 'wb').write(body + struct.pack('<I', zlib.crc32(body) & 0xffffffff))

def field(obj, name):
    for f, v in obj[2]:
        if f == name: return v
def setfield(obj, name, value):
    obj[2][:] = [(f, value if f == name else v) for f, v in obj[2]] if any(f == name for f, _ in obj[2]) else obj[2] + [(name, value)]
def delfield(obj, name):
    obj[2][:] = [(f, v) for f, v in obj[2] if f != name]

import copy, os
C = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus') + '/'
OTHER = 'Sessions/0F6A2C1E-7B3D-4E58-9A21-3C4D5E6F7081'

def variant(base, name, change):
    v, root = load(C + base)
    root = copy.deepcopy(root)
    change(root)
    dump(C + name, v, root)

F = field
def stack(p): return F(p, 'undoStack')
def items(p): return F(stack(p), 'stack')[1]
def setf(o, k, val):
    for i, (f, x) in enumerate(o[2]):
        if f == k: o[2][i] = (f, val); return
    o[2].append((k, val))
def dictset(d, key, val):
    for i, (a, b) in enumerate(d[1]):
        if a[1] == key: d[1][i] = (a, val)

PR = 'fuzz_app_project_record/'
variant(PR + 'edited', PR + 'refused-identifier', lambda p: setf(p, 'sessionIdentifier', ('s', '../55CA6498-C272-4DE3-A552-A6F8D1371E')))
variant(PR + 'edited', PR + 'refused-source', lambda p: F(p, 'sourceAsset').__setitem__(1, 'QVFilePath'))
variant(PR + 'edited', PR + 'refused-source-path', lambda p: setf(F(F(p, 'sourceAsset'), 'filePath'), 'suffixPath', ('s', '../../etc/passwd')))
variant(PR + 'edited', PR + 'refused-source-without-path', lambda p: delfield(F(p, 'sourceAsset'), 'filePath'))
variant(PR + 'edited', PR + 'refused-history-elsewhere', lambda p: setf(F(stack(p), 'path'), 'suffixPath', ('s', OTHER)))
variant(PR + 'edited', PR + 'refused-history-without-folder', lambda p: setf(F(stack(p), 'path'), 'prefixPathType', ('u', 6)))
variant(PR + 'edited', PR + 'refused-position-zero', lambda p: setf(stack(p), 'itemIndex', ('u', 0)))
variant(PR + 'edited', PR + 'refused-position-past-end', lambda p: setf(stack(p), 'itemIndex', ('u', 3)))
variant(PR + 'edited', PR + 'refused-position-far-past-end', lambda p: setf(stack(p), 'itemIndex', ('u', 1 << 40)))
variant(PR + 'edited', PR + 'refused-position-negative', lambda p: setf(stack(p), 'itemIndex', ('i', -1)))
variant(PR + 'edited', PR + 'refused-empty-history-with-position', lambda p: F(stack(p), 'stack')[1].clear())
variant(PR + 'edited', PR + 'refused-empty-item', lambda p: items(p).__setitem__(1, ('t', 0)))
def elsewhere(p):
    item = items(p)[1]
    setf(item, 'path', ['obj', 'QVFilePath', [('prefixPathType', ('u', 2)), ('suffixPath', ('s', OTHER))]])
variant(PR + 'edited', PR + 'refused-item-elsewhere', elsewhere)
variant(PR + 'edited', PR + 'refused-item-without-identifier', lambda p: setf(items(p)[1], 'identifier', ('s', '')))
variant(PR + 'edited', PR + 'refused-item-without-folder', lambda p: delfield(items(p)[1], 'path'))
variant(PR + 'edited', PR + 'refused-item-file-no-string', lambda p: dictset(F(items(p)[1], 'imageNameToFileName'), 'Texture', ('u', 7)))
variant(PR + 'edited', PR + 'refused-item-file-of-another', lambda p: dictset(F(items(p)[1], 'imageNameToFileName'), 'Texture', ('s', '0_Texture.jpg')))

SI = 'fuzz_app_stored_item/'
variant(SI + 'item', SI + 'refused-without-identifier', lambda o: setf(o, 'identifier', ('s', '')))
variant(SI + 'item', SI + 'refused-without-folder', lambda o: delfield(o, 'path'))
variant(SI + 'item', SI + 'refused-file-no-string', lambda o: dictset(F(o, 'imageNameToFileName'), 'Texture', ('u', 7)))
variant(SI + 'item', SI + 'refused-file-of-another', lambda o: dictset(F(o, 'imageNameToFileName'), 'Texture', ('s', '0_Texture.jpg')))
variant(SI + 'item', SI + 'refused-file-elsewhere', lambda o: dictset(F(o, 'imageNameToFileName'), 'Texture', ('s', '1_/../../x.jpg')))
variant(SI + 'item', SI + 'refused-folder-outside', lambda o: setf(F(o, 'path'), 'suffixPath', ('s', '../../outside')))
