#!/usr/bin/env python3
"""Prints the git tree id of a folder: the id `git write-tree` gives for a commit
of exactly the files in it, their contents, names and executable bits.

Two archives of the same release, packed differently, give the same id; any
changed, added or missing file gives another.
"""
import hashlib
import os
import stat
import sys


def object_id(kind, data):
    return hashlib.sha1(b"%s %d\0" % (kind, len(data)) + data).digest()


def tree_id(folder):
    entries = []
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        mode = os.lstat(path).st_mode
        if stat.S_ISLNK(mode):
            entries.append((b"120000", name, object_id(b"blob", os.fsencode(os.readlink(path)))))
        elif stat.S_ISDIR(mode):
            sub = tree_id(path)
            if sub is not None:  # git keeps no empty folders
                entries.append((b"40000", name, sub))
        elif stat.S_ISREG(mode):
            with open(path, "rb") as f:
                blob = object_id(b"blob", f.read())
            entries.append((b"100755" if mode & stat.S_IXUSR else b"100644", name, blob))
        else:
            sys.exit(f"{path}: neither a file, a folder nor a link")
    if not entries:
        return None
    # git sorts a folder's entry as if its name ended in "/"
    entries.sort(key=lambda e: os.fsencode(e[1]) + (b"/" if e[0] == b"40000" else b""))
    return object_id(b"tree", b"".join(m + b" " + os.fsencode(n) + b"\0" + d for m, n, d in entries))


if __name__ == "__main__":
    if len(sys.argv) != 2 or not os.path.isdir(sys.argv[1]):
        sys.exit("usage: git_tree_id.py <folder>")
    tree = tree_id(sys.argv[1])
    print(tree.hex() if tree else "")
