#pragma once
// A dynamic quadtree of untyped payload pointers filed under rectangles in
// the x-y plane. The root is sized from the first rectangle and grows
// outward (doubling towards one corner at a time) until a later rectangle
// fits; the tree never shrinks. A payload lives in the deepest node whose box
// strictly contains its rectangle; a search answers every payload of every
// node whose box touches the query: candidates for the caller's exact test.
//
// Filing a payload again moves it: it is taken out of its earlier node.
// Rectangles with an infinite or undefined coordinate are refused.
#include <map>
#include <vector>

#include "QnGeBox.h"
#include "VennickExport.h"

// The box of a node and of an inserted rectangle.
class VENNICK_API CQnDynaQuadBox {
public:
    double minX, minY, maxX, maxY;

    CQnDynaQuadBox();
    // Normalised: min <= max on both axes.
    CQnDynaQuadBox(double x1, double y1, double x2, double y2);
    explicit CQnDynaQuadBox(const QnGeBox& box);
    CQnDynaQuadBox(const CQnDynaQuadBox& other);
    CQnDynaQuadBox& operator=(const CQnDynaQuadBox& other);
    virtual ~CQnDynaQuadBox();

    // Every value within 1e-4 (strict).
    bool operator==(const CQnDynaQuadBox& other) const;
    // Stored as given, not reordered.
    void SetBox(double x0, double y0, double x1, double y1);
    bool IsValid() const;
    double Width() const;
    double Height() const;
    void Inflate(double dx, double dy);
    // Quadrant boxes of (1 + looseness) / 2 of the size, each anchored at
    // its corner of this box. Note the order: NE, NW, SE, SW.
    void Split(CQnDynaQuadBox& ne, CQnDynaQuadBox& nw, CQnDynaQuadBox& se, CQnDynaQuadBox& sw,
               double looseness) const;
    bool IsPointInside(double x, double y) const;
    // Strictly inside other.
    bool IsInside(const CQnDynaQuadBox& other) const;
    // The closed boxes share a point (touching counts).
    bool IsOverlaped(const CQnDynaQuadBox& other) const;
    operator QnGeBox() const;
};

// Child slots and growth directions.
enum DQT_QuadrantEnum { DQT_NE = 0, DQT_NW = 1, DQT_SW = 2, DQT_SE = 3 };

class VENNICK_API CQnDynaQuadNode {
public:
    CQnDynaQuadBox box;
    std::map<void*, void*> data; // ascending pointer order
    CQnDynaQuadNode* children[4];

    CQnDynaQuadNode();
    ~CQnDynaQuadNode();
    CQnDynaQuadNode(const CQnDynaQuadNode&) = delete;
    CQnDynaQuadNode& operator=(const CQnDynaQuadNode&) = delete;

    static CQnDynaQuadNode* CreateNode(const CQnDynaQuadBox& box);
    // The four children: slot 0 NE, 1 NW, 2 SW, 3 SE.
    void CreateSubNode(double looseness, int depth);
    bool HasChild() const;
    bool HasData() const;
    void AddData(void* payload);
};

class VENNICK_API QnGeDynamicQuadTree {
public:
    QnGeDynamicQuadTree();
    virtual ~QnGeDynamicQuadTree();
    QnGeDynamicQuadTree(const QnGeDynamicQuadTree&) = delete;
    QnGeDynamicQuadTree& operator=(const QnGeDynamicQuadTree&) = delete;

    // The node that now holds data; null for a refused rectangle.
    CQnDynaQuadNode* Insert(void* data, double x1, double y1, double x2, double y2);
    CQnDynaQuadNode* Insert(void* data, QnGeBox box);
    // Appends the candidates; answers result's size afterwards.
    int Search(double x1, double y1, double x2, double y2, std::vector<void*>& result);
    int Search(QnGeBox box, std::vector<void*>& result);
    CQnDynaQuadNode* FindData(void* data);
    int DeleteData(void* data);
    // Divisor of the root margin (300) and minimum root size (100000);
    // at least 1, read when the root is created. Non-finite values are
    // ignored.
    void UnitScale(double scale);
    double UnitScale() const;
    CQnDynaQuadNode* GetRootNode();

protected:
    CQnDynaQuadNode* CreateTree(double x1, double y1, double x2, double y2, int maxDepth,
                                double looseness);
    void GetNewRootCenterPoint(DQT_QuadrantEnum direction, double& x, double& y);
    // Null when the grown root would no longer be a finite, non-empty box.
    CQnDynaQuadNode* ExpandTree(DQT_QuadrantEnum direction);
    CQnDynaQuadNode* InsertNode(CQnDynaQuadNode* node, void* data, CQnDynaQuadBox& box, int& depth);
    void SearchNodes(CQnDynaQuadNode* node, CQnDynaQuadBox& box,
                     std::vector<CQnDynaQuadNode*>& nodes);

private:
    CQnDynaQuadNode* mRoot;
    double mMinRootSize;
    int mMaxDepth;
    double mLooseness;
    double mUnitScale;
    std::map<void*, CQnDynaQuadNode*> mIndex;
};
