// libFuzzer target: any bytes through ReadBuffer. Besides the sanitizers'
// checks, a result must keep the promises the rest of the library relies on
// without re-checking: one-line errors, and on success every index in range;
// and the check a file's body gets while it is read, in pieces of any size,
// never refuses a body that reads as a model.
#include <cstdlib>
#include <string>

#include "xfile/body_scan.h"
#include "xfile/xfile_format.h"
#include "xfile/xfile_reader.h"

namespace {

void Require(bool condition)
{
    if (!condition) std::abort();
}

void CheckModel(const xfile::ModelData& m)
{
    const int nFrames = static_cast<int>(m.frames.size());
    for (int i = 0; i < nFrames; ++i) Require(m.frames[static_cast<size_t>(i)].parent < i);
    for (const xfile::Mesh& mesh : m.meshes) {
        const size_t n = mesh.positions.size();
        Require(mesh.frame >= -1 && mesh.frame < nFrames);
        Require(mesh.normals.empty() || mesh.normals.size() == n);
        Require(mesh.uvs.empty() || mesh.uvs.size() == n * 2);
        Require(mesh.colors.empty() || mesh.colors.size() == n * 4);
        Require(mesh.originalVertex.size() == n);
        Require(mesh.indices.size() % 3 == 0);
        Require(mesh.triangleMaterial.size() * 3 == mesh.indices.size());
        Require(mesh.triangleFace.size() * 3 == mesh.indices.size());
        for (uint32_t i : mesh.indices) Require(i < n);
        for (uint32_t mat : mesh.triangleMaterial) Require(mesh.materials.empty() ? mat == 0 : mat < mesh.materials.size());
        if (mesh.Skinned()) {
            Require(mesh.influenceBones.size() == n * 4 && mesh.influenceWeights.size() == n * 4);
            for (uint8_t b : mesh.influenceBones) Require(b < mesh.bones.size());
            for (const xfile::SkinBone& bone : mesh.bones) {
                Require(bone.frame >= -1 && bone.frame < nFrames);
                Require(bone.vertices.size() == bone.weights.size());
            }
        }
    }
    for (const xfile::AnimationSet& set : m.animationSets)
        for (const xfile::Channel& ch : set.channels) Require(ch.frame >= 0 && ch.frame < nFrames);
}

// The body of a model that read, fed to a BodyScan in pieces of 1 to 64
// bytes (the piece size taken from the last byte).
void CheckBodyScanAccepts(const uint8_t* data, size_t size)
{
    if (size < xfile::header::Size) return;
    const uint8_t* format = data + xfile::header::FormatAt;
    xfile::BodyKind kind;
    kind.text = xfile::header::Is(format, xfile::header::Text) || xfile::header::Is(format, xfile::header::CompressedText);
    kind.compressed = xfile::header::Is(format, xfile::header::CompressedText) ||
                      xfile::header::Is(format, xfile::header::CompressedBinary);
    kind.doubles = xfile::header::Is(data + xfile::header::FloatSizeAt, xfile::header::Float64);
    const uint8_t* body = data + xfile::header::Size;
    const size_t bodySize = size - xfile::header::Size;
    const size_t piece = 1 + data[size - 1] % 64;
    xfile::BodyScan scan(kind, bodySize);
    std::string error;
    for (size_t at = 0; at < bodySize;) {
        at += piece < bodySize - at ? piece : bodySize - at;
        Require(scan.Check(body, at, error));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    xfile::ModelData model;
    std::string error;
    if (xfile::ReadBuffer(data, size, "fuzz.x", model, error)) {
        CheckModel(model);
        CheckBodyScanAccepts(data, size);
    } else
        Require(error.rfind("fuzz.x: ", 0) == 0 && error.find('\n') == std::string::npos);
    return 0;
}
