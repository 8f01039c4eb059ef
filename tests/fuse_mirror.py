#!/usr/bin/env python3
"""A read-only FUSE mirror of a folder, for the tests: no FUSE package.

    fuse_mirror.py FOLDER MOUNTPOINT COMMAND [ARGUMENT...]

Mounts a mirror of FOLDER at MOUNTPOINT (root only, best in a mount
namespace of its own: unshare -m), runs COMMAND there, unmounts and ends
as COMMAND ended. The mirror shows each file with its real size, times and
bytes under inode numbers of its own, on a device of its own, as a mirror
that does not pass the real numbers through shows them.
"""
import ctypes
import os
import signal
import struct
import sys
import threading

LOOKUP, FORGET, GETATTR, OPEN, READ, STATFS, RELEASE, INIT, OPENDIR, READDIR, RELEASEDIR, BATCH_FORGET = (
    1, 2, 3, 14, 15, 17, 18, 26, 27, 28, 29, 42)
IN_HEADER = struct.Struct("<IIQQIIII")  # len, opcode, unique, nodeid, uid, gid, pid, padding
OUT_HEADER = struct.Struct("<IiQ")      # len, error, unique
# The mirror's inode numbers start far above any the real folder has.
OWN_INODES = 1 << 40


class Mirror:
    def __init__(self, folder, device):
        self.device = device
        self.paths = {1: folder}  # node id -> real path
        self.nodes = {folder: 1}

    def node_of(self, path):
        if path not in self.nodes:
            node = len(self.paths) + 1
            self.paths[node], self.nodes[path] = path, node
        return self.nodes[path]

    def attr(self, node):
        info = os.lstat(self.paths[node])
        ns = lambda t: (t // 10**9, t % 10**9)
        (a, an), (m, mn), (c, cn) = ns(info.st_atime_ns), ns(info.st_mtime_ns), ns(info.st_ctime_ns)
        return struct.pack("<QQQQQQIIIIIIIIII", OWN_INODES + node, info.st_size, info.st_blocks, a, m, c,
                           an, mn, cn, info.st_mode, info.st_nlink, info.st_uid, info.st_gid, 0, 4096, 0)

    def answer(self, opcode, node, body):
        """The reply's body for a request, or an errno; None for no reply."""
        if opcode in (FORGET, BATCH_FORGET):
            return None
        if opcode == INIT:
            major, minor, readahead, _ = struct.unpack_from("<IIII", body)
            return struct.pack("<IIIIHHIIHHII", 7, min(minor, 31), readahead, 0, 16, 12, 1 << 17, 1, 0, 0, 0, 0) \
                + bytes(24)
        if opcode == LOOKUP:
            name = body.split(b"\0", 1)[0].decode("utf-8", "surrogateescape")
            path = os.path.join(self.paths[node], name)
            if name in (".", "..") or "/" in name or not os.path.lexists(path):
                return -2  # ENOENT: nothing outside the folder is shown
            child = self.node_of(path)
            return struct.pack("<QQQQII", child, 0, 1, 1, 0, 0) + self.attr(child)
        if opcode == GETATTR:
            return struct.pack("<QII", 1, 0, 0) + self.attr(node)
        if opcode in (OPEN, OPENDIR):
            flags, = struct.unpack_from("<I", body)
            if flags & (os.O_WRONLY | os.O_RDWR):
                return -30  # EROFS
            handle = os.open(self.paths[node], os.O_RDONLY) if opcode == OPEN else 0
            return struct.pack("<QII", handle, 0, 0)
        if opcode == READ:
            handle, offset, size = struct.unpack_from("<QQI", body)
            return os.pread(handle, size, offset)
        if opcode == READDIR:
            _, offset, size = struct.unpack_from("<QQI", body)
            names = [".", ".."] + sorted(os.listdir(self.paths[node]))
            out = b""
            for index in range(offset, len(names)):
                name = names[index].encode("utf-8", "surrogateescape")
                entry = struct.pack("<QQII", OWN_INODES + index, index + 1, len(name), 0) + name
                entry += bytes(-len(entry) % 8)
                if len(out) + len(entry) > size:
                    break
                out += entry
            return out
        if opcode == STATFS:
            v = os.statvfs(self.paths[1])
            return struct.pack("<QQQQQIIII", v.f_blocks, v.f_bfree, v.f_bavail, v.f_files, v.f_ffree, v.f_bsize,
                               v.f_namemax, v.f_frsize, 0) + bytes(24)
        if opcode == RELEASE:
            os.close(struct.unpack_from("<Q", body)[0])
            return b""
        if opcode == RELEASEDIR:
            return b""
        return -38  # ENOSYS: the kernel does without

    def serve(self):
        while True:
            try:
                request = os.read(self.device, 1 << 18)
            except OSError:
                return  # unmounted
            _, opcode, unique, node, _, _, _, _ = IN_HEADER.unpack_from(request)
            try:
                body = self.answer(opcode, node, request[IN_HEADER.size:])
            except OSError as failure:
                body = -failure.errno
            if body is None:
                continue
            error, body = (body, b"") if isinstance(body, int) else (0, body)
            try:
                os.write(self.device, OUT_HEADER.pack(OUT_HEADER.size + len(body), error, unique) + body)
            except OSError:
                pass  # the request was interrupted meanwhile


def main():
    folder, mountpoint, command = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3:]
    libc = ctypes.CDLL(None, use_errno=True)
    device = os.open("/dev/fuse", os.O_RDWR)
    options = "fd=%d,rootmode=40000,user_id=0,group_id=0,default_permissions" % device
    MS_RDONLY, MS_NOSUID, MS_NODEV = 1, 2, 4
    if libc.mount(b"mirror", mountpoint.encode(), b"fuse", MS_RDONLY | MS_NOSUID | MS_NODEV, options.encode()) != 0:
        sys.exit("fuse_mirror.py: mount: " + os.strerror(ctypes.get_errno()))
    threading.Thread(target=Mirror(folder, device).serve, daemon=True).start()
    child = os.fork()
    if child == 0:
        try:
            os.execvp(command[0], command)
        finally:
            os._exit(127)
    _, status = os.waitpid(child, 0)
    MNT_DETACH = 2
    libc.umount2(mountpoint.encode(), MNT_DETACH)
    if os.WIFSIGNALED(status):
        signal.signal(os.WTERMSIG(status), signal.SIG_DFL)
        os.kill(os.getpid(), os.WTERMSIG(status))
    os._exit(os.waitstatus_to_exitcode(status))


main()
