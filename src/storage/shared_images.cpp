#include "storage/shared_images.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <tuple>

namespace tsw {
namespace {

using FileIdentity = std::tuple<dev_t, ino_t, off_t, time_t, long>;

struct Cache {
  std::mutex mutex;
  std::map<FileIdentity, std::weak_ptr<const Image>> pictures;
};

Cache& SharedPictures() {
  static Cache cache;
  return cache;
}

}  // namespace

SharedImageResult LoadSharedImageFile(const std::string& path) {
  struct stat info {};
  const bool known = ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  const FileIdentity identity{info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
  Cache& cache = SharedPictures();
  if (known) {
    std::lock_guard lock(cache.mutex);
    if (const auto found = cache.pictures.find(identity); found != cache.pictures.end())
      if (auto picture = found->second.lock()) return {std::move(picture), ImageLoadError::None, {}};
  }
  ImageLoadResult loaded = LoadImageFile(path);
  if (!loaded.image) return {nullptr, loaded.error, std::move(loaded.message)};
  auto picture = std::make_shared<const Image>(std::move(*loaded.image));
  if (known) {
    std::lock_guard lock(cache.mutex);
    std::erase_if(cache.pictures, [](const auto& entry) { return entry.second.expired(); });
    cache.pictures[identity] = picture;
  }
  return {std::move(picture), ImageLoadError::None, {}};
}

}  // namespace tsw
