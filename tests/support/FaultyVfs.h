/*
 * Wraps SQLite's default file layer so that chosen file operations can be made to fail. The
 * constructor registers a table of callbacks whose pAppData leads back to the object, and an
 * opened file carries a pointer to it as well, so both kinds of callback find the current fault
 * settings. A callback with a fault to apply checks it first and otherwise hands the call to the
 * real layer. Connections must be closed before the object goes, since SQLite keeps pointers into
 * it.
 */
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <stdexcept>

namespace tess::test {

// An SQLite file layer over the system's own that fails chosen operations on demand: a full disk, an I/O
// error, a write-protected file or folder, without root and without a small file system. While it lives it
// is the default, so every connection the code under test opens goes through it. It also counts how often
// SQLite asked to sleep (waiting for a lock) and returns from those sleeps at once.
class FaultyVfs {
public:
    // Each value is its own bit, so operations can be combined in one mask for Fail and tested
    // singly in Fails.
    enum Op : unsigned {
        Write = 1,
        Sync = 2,
        Truncate = 4,
        ShmMap = 8,  // growing the WAL index, which a full disk refuses too
        Read = 16,
    };
    // Reads are left out, since a full disk can still be read. The mask is 1 + 2 + 4 + 8 = 15.
    static constexpr unsigned FullDisk = Write | Sync | Truncate | ShmMap;

    FaultyVfs() {
        // A null name asks for the current default. This has to come before the registration
        // below, or the object would find itself and forward calls in a circle.
        real_ = sqlite3_vfs_find(nullptr);
        if (!real_) throw std::runtime_error("no SQLite VFS");
        // Version 2 is the one that adds xCurrentTimeInt64; the system call hooks of version 3 are
        // not offered.
        vfs_.iVersion = 2;
        // SQLite allocates this many bytes per open file. Our File comes first and the real
        // layer's file right behind it, so both sizes must be counted, or the real layer would
        // write past the block.
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.mxPathname = real_->mxPathname;
        vfs_.zName = "tess-faulty";
        vfs_.pAppData = this;
        vfs_.xOpen = &OpenFile;
        vfs_.xDelete = [](sqlite3_vfs* v, const char* name, int syncDir) {
            FaultyVfs& self = Self(v);
            // A refused delete does not pass through Fails, so Failures() does not count it.
            if (self.readOnlyFolder_) return SQLITE_IOERR_DELETE;
            return self.real_->xDelete(self.real_, name, syncDir);
        };
        vfs_.xAccess = [](sqlite3_vfs* v, const char* name, int flags, int* out) {
            return Self(v).real_->xAccess(Self(v).real_, name, flags, out);
        };
        vfs_.xFullPathname = [](sqlite3_vfs* v, const char* name, int size, char* out) {
            return Self(v).real_->xFullPathname(Self(v).real_, name, size, out);
        };
        vfs_.xDlOpen = [](sqlite3_vfs* v, const char* name) { return Self(v).real_->xDlOpen(Self(v).real_, name); };
        vfs_.xDlError = [](sqlite3_vfs* v, int size, char* out) { Self(v).real_->xDlError(Self(v).real_, size, out); };
        vfs_.xDlSym = [](sqlite3_vfs* v, void* lib, const char* sym) {
            return Self(v).real_->xDlSym(Self(v).real_, lib, sym);
        };
        vfs_.xDlClose = [](sqlite3_vfs* v, void* lib) { Self(v).real_->xDlClose(Self(v).real_, lib); };
        vfs_.xRandomness = [](sqlite3_vfs* v, int size, char* out) {
            return Self(v).real_->xRandomness(Self(v).real_, size, out);
        };
        vfs_.xSleep = [](sqlite3_vfs* v, int microseconds) {
            ++Self(v).sleeps_;
            // Returning the requested length tells SQLite the whole pause took place, so lock
            // waits can run out without costing the test real time.
            return microseconds;
        };
        vfs_.xCurrentTime = [](sqlite3_vfs* v, double* out) {
            return Self(v).real_->xCurrentTime(Self(v).real_, out);
        };
        vfs_.xGetLastError = [](sqlite3_vfs* v, int size, char* out) {
            return Self(v).real_->xGetLastError(Self(v).real_, size, out);
        };
        vfs_.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* out) {
            return Self(v).real_->xCurrentTimeInt64(Self(v).real_, out);
        };
        // Registered last, as the table must be complete once SQLite can use it. The 1 makes it
        // the default. If this throws, the destructor does not run, and there is no registration
        // to undo.
        if (sqlite3_vfs_register(&vfs_, 1) != SQLITE_OK) throw std::runtime_error("cannot register the VFS");
    }
    ~FaultyVfs() {
        // Our layer leaves the list first; then registering the real one again, which is allowed,
        // makes it the default once more.
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(real_, 1);
    }
    // SQLite holds the address of vfs_, and pAppData holds this, so a copy would still lead back
    // to the first object.
    FaultyVfs(const FaultyVfs&) = delete;
    FaultyVfs& operator=(const FaultyVfs&) = delete;

    // From now on the given operations fail with `code`, on every file.
    void Fail(unsigned ops, int code) {
        // The code is stored before the mask, so a thread that sees the new mask also finds its
        // code. The mask is replaced, not extended: Fail(Sync, ...) after Fail(Write, ...) leaves
        // only Sync failing.
        code_ = code;
        failing_ = ops;
    }
    // Files opened from now on act as write-protected: SQLite is told so, as the system's layer does when
    // a read-write open is refused. Unlike chmod this also holds for root.
    void SetReadOnlyFiles(bool on) { readOnlyFiles_ = on; }
    // No file can be created or deleted, as in a write-protected folder.
    void SetReadOnlyFolder(bool on) { readOnlyFolder_ = on; }
    // The counters keep their values, so compare them before and after a phase. A file opened as
    // read-only stays so until it is opened again, because that choice is made in OpenFile.
    void Heal() {
        failing_ = 0;
        readOnlyFiles_ = false;
        readOnlyFolder_ = false;
    }

    int Failures() const { return failures_; }
    int Sleeps() const { return sleeps_; }

private:
    // SQLite sees only a sqlite3_file pointer, so base must stay the first member for the cast in
    // Of to hold. real points into the same allocation and is not freed separately.
    struct File {
        sqlite3_file base;
        FaultyVfs* vfs;
        sqlite3_file* real;
    };

    static FaultyVfs& Self(sqlite3_vfs* v) { return *static_cast<FaultyVfs*>(v->pAppData); }
    static File& Of(sqlite3_file* f) { return *reinterpret_cast<File*>(f); }
    static sqlite3_file* Real(sqlite3_file* f) { return Of(f).real; }

    // Tests and counts in one go, so call it once per operation. With a mask of Write | Sync = 3,
    // Truncate = 4 shares no bit and passes uncounted.
    bool Fails(Op op) {
        if (!(failing_ & op)) return false;
        ++failures_;
        return true;
    }

    static int OpenFile(sqlite3_vfs* v, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        FaultyVfs& self = Self(v);
        File& ours = Of(file);
        // SQLite calls xClose after a failed open if methods are set, so they stay null until the
        // real file is open.
        ours.base.pMethods = nullptr;
        ours.vfs = &self;
        // One File past ours is the start of the extra room that szOsFile reserved for the real
        // layer.
        ours.real = reinterpret_cast<sqlite3_file*>(&ours + 1);
        ours.real->pMethods = nullptr;
        // SQLite opens temporary files without a name. They count as existing, so the folder check
        // below lets them through.
        int exists = 1;
        if (name) self.real_->xAccess(self.real_, name, SQLITE_ACCESS_EXISTS, &exists);
        // Only creation is refused: an existing file still opens, as it would in a write-protected
        // folder.
        if (self.readOnlyFolder_ && name && !exists && (flags & SQLITE_OPEN_CREATE)) return SQLITE_CANTOPEN;
        // Applies to main database files only, so journals and WAL files open as asked. A database
        // that does not exist yet has no protection to obey and can still be created.
        const bool readOnly = self.readOnlyFiles_ && (flags & SQLITE_OPEN_MAIN_DB) && exists;
        // Read-only excludes both read-write and create, so these two bits have to go before the
        // read-only bit is set.
        if (readOnly) flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        const int rc = self.real_->xOpen(self.real_, name, ours.real, flags, outFlags);
        if (rc != SQLITE_OK) {
            // The real file is closed by its own layer only if it got methods.
            if (ours.real->pMethods) ours.real->pMethods->xClose(ours.real);
            return rc;
        }
        // The caller may pass null for outFlags. Otherwise only the access bits are adjusted, and
        // the rest of the real layer's answer stays.
        if (readOnly && outFlags) *outFlags = (*outFlags & ~SQLITE_OPEN_READWRITE) | SQLITE_OPEN_READONLY;
        ours.base.pMethods = &Methods();
        return SQLITE_OK;
    }

    // One table serves all files, as the callbacks capture nothing and reach their object through
    // the File. Being static, it outlives the open files that point to it.
    static const sqlite3_io_methods& Methods() {
        static const sqlite3_io_methods methods = [] {
            sqlite3_io_methods m{};
            m.iVersion = 3;
            m.xClose = [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); };
            m.xRead = [](sqlite3_file* f, void* out, int size, sqlite3_int64 offset) {
                // Disk full makes no sense as the result of a read, so it becomes a read error.
                // After Fail(Read | Write, SQLITE_FULL), writes return SQLITE_FULL and reads
                // SQLITE_IOERR_READ.
                if (Of(f).vfs->Fails(Read)) return Of(f).vfs->code_ == SQLITE_FULL ? SQLITE_IOERR_READ : Of(f).vfs->code_.load();
                return Real(f)->pMethods->xRead(Real(f), out, size, offset);
            };
            m.xWrite = [](sqlite3_file* f, const void* data, int size, sqlite3_int64 offset) {
                // The failure comes before the real write, so the file keeps its old bytes and no
                // partial write arises.
                if (Of(f).vfs->Fails(Write)) return Of(f).vfs->code_.load();
                return Real(f)->pMethods->xWrite(Real(f), data, size, offset);
            };
            m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
                if (Of(f).vfs->Fails(Truncate)) return Of(f).vfs->code_.load();
                return Real(f)->pMethods->xTruncate(Real(f), size);
            };
            m.xSync = [](sqlite3_file* f, int flags) {
                if (Of(f).vfs->Fails(Sync)) return Of(f).vfs->code_.load();
                return Real(f)->pMethods->xSync(Real(f), flags);
            };
            m.xFileSize = [](sqlite3_file* f, sqlite3_int64* out) { return Real(f)->pMethods->xFileSize(Real(f), out); };
            m.xLock = [](sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); };
            m.xUnlock = [](sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); };
            m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
                return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
            };
            m.xFileControl = [](sqlite3_file* f, int op, void* arg) {
                return Real(f)->pMethods->xFileControl(Real(f), op, arg);
            };
            m.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
            m.xDeviceCharacteristics = [](sqlite3_file* f) {
                return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
            };
            m.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
                // Only a call that may grow the index can fail; mapping what is already there goes
                // on. The result is fixed and does not use the code given to Fail.
                if (extend && Of(f).vfs->Fails(ShmMap)) return SQLITE_IOERR_SHMSIZE;
                return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
            };
            m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
                return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
            };
            m.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
            m.xShmUnmap = [](sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); };
            m.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int size, void** out) {
                // Reads through memory maps would bypass the failing reads.
                *out = nullptr;
                (void)f, (void)offset, (void)size;
                // Success with a null pointer means that no mapping is available, and SQLite then
                // falls back to xRead.
                return SQLITE_OK;
            };
            // xFetch hands out no pages, so there is nothing to release.
            m.xUnfetch = [](sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; };
            return m;
        }();
        return methods;
    }

    sqlite3_vfs vfs_{};
    sqlite3_vfs* real_ = nullptr;
    // The settings and counters are atomic, so a test can change or read them while another thread
    // is using a connection.
    std::atomic<unsigned> failing_{0};
    std::atomic<int> code_{SQLITE_OK};
    std::atomic<bool> readOnlyFiles_{false};
    std::atomic<bool> readOnlyFolder_{false};
    std::atomic<int> failures_{0};
    std::atomic<int> sleeps_{0};
};

}  // namespace tess::test
