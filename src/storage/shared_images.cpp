/*
 * Looks a picture up by its file's stat identity in a process-wide map before decoding, and
 * records it there after a successful decode. The map holds weak pointers, so it keeps no picture
 * alive itself. The mutex guards the map alone: decoding runs unlocked, so two threads that miss
 * together each decode, and the later result replaces the earlier entry.
 */
#include "storage/shared_images.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <tuple>

namespace tsw {
namespace {

using FileIdentity = std::tuple<dev_t, ino_t, off_t, time_t, long>;

struct Kept {
  std::weak_ptr<const Image> image;
  std::weak_ptr<const PictureFrames> frames;  // expired for a still picture
  bool animated = false;
};

struct Cache {
  std::mutex mutex;
  std::map<FileIdentity, Kept> pictures;
};

Cache& SharedPictures() {
  static Cache cache;
  return cache;
}

}  // namespace

SharedImageResult LoadSharedImageFile(const std::string& path) {
  struct stat info {};
  // Anything but a regular file is still handed to the decoder, but is neither looked up nor
  // recorded.
  const bool known = ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  const FileIdentity identity{info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
  Cache& cache = SharedPictures();
  if (known) {
    std::lock_guard lock(cache.mutex);
    if (const auto found = cache.pictures.find(identity); found != cache.pictures.end()) {
      auto picture = found->second.image.lock();
      auto frames = found->second.frames.lock();
      // An animation whose first image is still held but whose frame set has expired counts as a
      // miss.
      if (picture && (frames || !found->second.animated))
        return {std::move(picture), std::move(frames), ImageLoadError::None, {}};
    }
  }
  AnimatedImageLoadResult loaded = LoadAnimatedImageFile(path);
  if (loaded.frames.empty()) return {nullptr, nullptr, loaded.error, std::move(loaded.message)};
  std::shared_ptr<const Image> picture;
  std::shared_ptr<const PictureFrames> frames;
  if (loaded.frames.size() > 1) frames = MakePictureFrames(std::move(loaded.frames), loaded.delaysMs);
  if (frames)
    picture = frames->frames.front();
  else if (loaded.frames.size() == 1)
    picture = std::make_shared<const Image>(std::move(loaded.frames.front()));
  else
    return {nullptr, nullptr, ImageLoadError::Corrupt, "the animation's frames do not match their delays"};
  if (known) {
    std::lock_guard lock(cache.mutex);
    // Dead entries are swept only here, so they linger until the next recorded decode.
    std::erase_if(cache.pictures, [](const auto& entry) { return entry.second.image.expired(); });
    cache.pictures[identity] = {picture, frames, frames != nullptr};
  }
  return {std::move(picture), std::move(frames), ImageLoadError::None, {}};
}

}  // namespace tsw
