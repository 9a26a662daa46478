#pragma once
// A dynamic octree of untyped payload pointers filed under axis-aligned
// boxes: the three-dimensional form of the dynamic quadtree. Containment and
// overlap follow the box tolerance (the context's equal-point value): a box
// that touches a node's boundary from inside counts as contained, and a query
// that only touches a node from outside does not overlap it.
//
// Every node keeps an outline: the convex hull in the x-y plane of its box's
// corners under the tree's view matrix, for callers that walk the nodes.
//
// Filing a payload again moves it out of its earlier node. Boxes with an
// infinite or undefined coordinate, and unit scales that are not positive
// and finite, are refused.
#include <map>
#include <vector>

#include "QnGeBox.h"
#include "QnGeMatrix.h"
#include "QnGeRegion.h"
#include "VennickExport.h"

class VENNICK_API QnGeDynaOctBox : public QnGeBox {
public:
    QnGeDynaOctBox();
    QnGeDynaOctBox(double x1, double y1, double z1, double x2, double y2, double z2);
    QnGeDynaOctBox(const QnGeDynaOctBox& other);
    QnGeDynaOctBox& operator=(const QnGeDynaOctBox& other);
    virtual ~QnGeDynaOctBox();

    bool operator==(const QnGeDynaOctBox& other) const;
    void SetBox(double minX, double minY, double minZ, double maxX, double maxY, double maxZ);
    bool IsValid() const;
    double WidthX() const;
    double WidthY() const;
    double WidthZ() const;
    void Inflate(const double& dx, const double& dy, const double& dz);
    // out[0..7]: the octant boxes in slot order, (1 + looseness) / 2 of the
    // widths, each anchored at its corner of this box.
    void Split(QnGeDynaOctBox* out, double looseness) const;
    bool IsPointInside(double x, double y, double z) const;
    // This box lies in or on other, within the tolerance.
    bool IsInside(const QnGeDynaOctBox& other) const;
    // This box contains other, or the two share a volume.
    bool IsOverlaped(const QnGeDynaOctBox& other) const;
};

// Child slots and growth directions: 0-3 the upper layer (high z), 4-7 the
// lower one, each in the quadtree's order NE, NW, SW, SE.
enum DOT_QuadrantEnum {
    DOT_UNE = 0,
    DOT_UNW = 1,
    DOT_USW = 2,
    DOT_USE = 3,
    DOT_DNE = 4,
    DOT_DNW = 5,
    DOT_DSW = 6,
    DOT_DSE = 7
};

class VENNICK_API QnDynaOctNode {
public:
    QnGeDynaOctBox box;
    std::map<void*, void*> data; // ascending pointer order
    QnDynaOctNode* children[8];
    QnGeRegion outline;

    QnDynaOctNode();
    ~QnDynaOctNode();
    QnDynaOctNode(const QnDynaOctNode&) = delete;
    QnDynaOctNode& operator=(const QnDynaOctNode&) = delete;

    static QnDynaOctNode* CreateNode(const QnGeDynaOctBox& box, const QnGeMatrix& matrix);
    void CreateSubNode(double looseness, int depth, const QnGeMatrix& matrix);
    bool HasChild() const;
    bool HasData() const;
    void AddData(void* payload);
    // Remakes the outline of this node and of every node below it.
    void Transform(const QnGeMatrix& matrix);
};

class VENNICK_API QnGeDynamicOctTree {
public:
    QnGeDynamicOctTree();
    virtual ~QnGeDynamicOctTree();
    QnGeDynamicOctTree(const QnGeDynamicOctTree&) = delete;
    QnGeDynamicOctTree& operator=(const QnGeDynamicOctTree&) = delete;

    // The node that now holds data; null for a refused box.
    QnDynaOctNode* Insert(void* data, double x1, double y1, double z1, double x2, double y2,
                          double z2);
    QnDynaOctNode* Insert(void* data, const QnGeBox& box);
    int Search(double x1, double y1, double z1, double x2, double y2, double z2,
               std::vector<void*>& result);
    int Search(const QnGeBox& box, std::vector<void*>& result);
    // Every payload of node and of all nodes below it.
    int Search(QnDynaOctNode* node, std::vector<void*>& result);
    QnDynaOctNode* FindData(void* data);
    int DeleteData(void* data);
    void UnitScale(double scale);
    double UnitScale() const;
    QnDynaOctNode* GetRootNode();
    // Stores the matrix for nodes made later; existing outlines stay.
    void SetViewMatrix(const QnGeMatrix& matrix);
    // Stores the matrix and remakes every outline.
    void Transform(const QnGeMatrix& matrix);
    int GetExtent(double& minX, double& minY, double& minZ, double& maxX, double& maxY,
                  double& maxZ);

protected:
    QnDynaOctNode* CreateTree(double x1, double y1, double z1, double x2, double y2, double z2,
                              double looseness);
    void GetNewRootCenterPoint(DOT_QuadrantEnum direction, double& x, double& y, double& z);
    QnDynaOctNode* ExpandTree(DOT_QuadrantEnum direction);
    QnDynaOctNode* InsertNode(QnDynaOctNode* node, void* data, QnGeDynaOctBox& box, int& depth);
    void SearchNodes(QnDynaOctNode* node, QnGeDynaOctBox& box, std::vector<QnDynaOctNode*>& nodes);
    void SearchNodes(QnDynaOctNode* node, std::vector<QnDynaOctNode*>& nodes);

private:
    QnDynaOctNode* mRoot;
    double mMinRootSize;
    int mMaxDepth;
    double mLooseness;
    double mUnitScale;
    std::map<void*, QnDynaOctNode*> mIndex;
    QnGeMatrix mView;
    bool mOutlinesStale; // the view matrix changed since the outlines were made
};
