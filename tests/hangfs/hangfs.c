/* A pass-through file system for tests of storage that hangs: it shows a
 * folder as it is, except that a read of a file whose name matches, or the
 * listing of a folder whose name matches, never returns (as on a dead
 * network share), and every operation can be made slow. A NAME is matched
 * as the shell matches a pattern ("stuck*.bmp").
 *
 *   hangfs [--hang-read NAME] [--hang-readdir NAME] [--latency-ms N]
 *          [--untyped] SOURCE MOUNTPOINT [FUSE options]
 *
 * --untyped lists entries without their type, as some shares do, so that a
 * reader must ask for each entry's type on its own. A hung operation waits
 * until the file system is unmounted or the process ends. */

#define _GNU_SOURCE
#define FUSE_USE_VERSION 312

#include <fuse.h>

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

static const char *source_root;
static const char *hang_read_name;
static const char *hang_readdir_name;
static long latency_ms;
static int untyped;

static void full_path(char *out, const char *path)
{
    snprintf(out, PATH_MAX, "%s%s", source_root, path);
}

static int named(const char *path, const char *name)
{
    if (!name)
        return 0;
    const char *last = strrchr(path, '/');
    return fnmatch(name, last ? last + 1 : path, 0) == 0;
}

static void slow_down(void)
{
    if (latency_ms <= 0)
        return;
    struct timespec wait = {latency_ms / 1000, (latency_ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

/* Never returns: the thread sleeps at a cancellation point until the file
 * system goes. */
static void hang(void)
{
    for (;;)
        sleep(3600);
}

static int fs_getattr(const char *path, struct stat *st, struct fuse_file_info *fi)
{
    (void)fi;
    slow_down();
    char real[PATH_MAX];
    full_path(real, path);
    return lstat(real, st) == 0 ? 0 : -errno;
}

static int fs_readlink(const char *path, char *buf, size_t size)
{
    slow_down();
    char real[PATH_MAX];
    full_path(real, path);
    const ssize_t n = readlink(real, buf, size - 1);
    if (n < 0)
        return -errno;
    buf[n] = '\0';
    return 0;
}

static int fs_opendir(const char *path, struct fuse_file_info *fi)
{
    (void)fi;
    slow_down();
    char real[PATH_MAX];
    full_path(real, path);
    DIR *dir = opendir(real);
    if (!dir)
        return -errno;
    closedir(dir);
    return 0;
}

static int fs_readdir(const char *path, void *buf, fuse_fill_dir_t filler, off_t offset,
                      struct fuse_file_info *fi, enum fuse_readdir_flags flags)
{
    (void)offset;
    (void)fi;
    (void)flags;
    slow_down();
    if (named(path, hang_readdir_name))
        hang();
    char real[PATH_MAX];
    full_path(real, path);
    DIR *dir = opendir(real);
    if (!dir)
        return -errno;
    const struct dirent *entry;
    while ((entry = readdir(dir)) != NULL) {
        struct stat st;
        memset(&st, 0, sizeof st);
        st.st_ino = entry->d_ino;
        if (!untyped)
            st.st_mode = (mode_t)DTTOIF(entry->d_type);
        if (filler(buf, entry->d_name, &st, 0, 0) != 0)
            break;
    }
    closedir(dir);
    return 0;
}

static int fs_open(const char *path, struct fuse_file_info *fi)
{
    slow_down();
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    char real[PATH_MAX];
    full_path(real, path);
    const int fd = open(real, O_RDONLY);
    if (fd < 0)
        return -errno;
    fi->fh = (uint64_t)fd;
    /* Every read comes here: none is answered from the page cache. */
    fi->direct_io = 1;
    return 0;
}

static int fs_read(const char *path, char *buf, size_t size, off_t offset,
                   struct fuse_file_info *fi)
{
    slow_down();
    if (named(path, hang_read_name))
        hang();
    const ssize_t n = pread((int)fi->fh, buf, size, offset);
    return n < 0 ? -errno : (int)n;
}

static int fs_release(const char *path, struct fuse_file_info *fi)
{
    (void)path;
    close((int)fi->fh);
    return 0;
}

/* libfuse before 3.16 never tells the kernel that lookups in one folder may
 * go on side by side, though it asks for it: the kernel then sends them one
 * at a time, unlike a network share's. Its answer to the kernel's first
 * request (INIT, answered before any other) is amended on the way out. */
enum {
    OutHeaderBytes = 16,
    InitFlagsOffset = 12, /* major, minor, max_readahead, then flags */
    ParallelDirops = 1 << 18,
};

ssize_t writev(int fd, const struct iovec *iov, int count)
{
    typedef ssize_t (*writev_fn)(int, const struct iovec *, int);
    static writev_fn next;
    static int init_answered;
    if (!next) {
        void *symbol = dlsym(RTLD_NEXT, "writev");
        memcpy(&next, &symbol, sizeof next); /* a data pointer made a function's */
    }
    if (!init_answered && count >= 2 && iov[0].iov_len == OutHeaderBytes
        && iov[1].iov_len >= InitFlagsOffset + 4) {
        init_answered = 1;
        uint32_t flags;
        memcpy(&flags, (const char *)iov[1].iov_base + InitFlagsOffset, sizeof flags);
        flags |= ParallelDirops;
        memcpy((char *)iov[1].iov_base + InitFlagsOffset, &flags, sizeof flags);
    }
    return next(fd, iov, count);
}

static void *fs_init(struct fuse_conn_info *conn, struct fuse_config *cfg)
{
    /* Lookups in one folder go on side by side, as on a network share. */
    if (conn->capable & FUSE_CAP_PARALLEL_DIROPS)
        conn->want |= FUSE_CAP_PARALLEL_DIROPS;
    /* Ask the source each time: a test changes it under the mount. */
    cfg->entry_timeout = 0;
    cfg->attr_timeout = 0;
    cfg->negative_timeout = 0;
    return NULL;
}

static const struct fuse_operations operations = {
    .getattr = fs_getattr,
    .readlink = fs_readlink,
    .open = fs_open,
    .read = fs_read,
    .release = fs_release,
    .opendir = fs_opendir,
    .readdir = fs_readdir,
    .init = fs_init,
};

int main(int argc, char *argv[])
{
    /* Our options first; the rest, less SOURCE, goes to FUSE. Every hung
     * call holds one of the file system's threads: it may have many. */
    char **rest = calloc((size_t)argc + 3, sizeof *rest);
    if (!rest)
        return 1;
    int n = 0;
    rest[n++] = argv[0];
    rest[n++] = "-o";
    rest[n++] = "max_threads=1000";
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--hang-read") == 0 && i + 1 < argc) {
            hang_read_name = argv[++i];
        } else if (strcmp(argv[i], "--hang-readdir") == 0 && i + 1 < argc) {
            hang_readdir_name = argv[++i];
        } else if (strcmp(argv[i], "--latency-ms") == 0 && i + 1 < argc) {
            latency_ms = strtol(argv[++i], NULL, 10);
        } else if (strcmp(argv[i], "--untyped") == 0) {
            untyped = 1;
        } else if (!source_root && argv[i][0] != '-') {
            source_root = argv[i];
        } else {
            rest[n++] = argv[i];
        }
    }
    if (!source_root) {
        fprintf(stderr, "usage: %s [--hang-read NAME] [--hang-readdir NAME] "
                        "[--latency-ms N] [--untyped] SOURCE MOUNTPOINT [FUSE options]\n",
                argv[0]);
        return 2;
    }
    char *real = realpath(source_root, NULL);
    if (!real) {
        perror(source_root);
        return 2;
    }
    source_root = real;
    const int status = fuse_main(n, rest, &operations, NULL);
    free(rest);
    free(real);
    return status;
}
