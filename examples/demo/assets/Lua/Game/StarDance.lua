-- The stage's big star dances to a looping sequence of eased tweens: it swings
-- right growing (BackOut), swings back left spinning (ElasticOut), rests, and
-- the whole sequence plays back and forth (Yoyo) for as long as the stage lives.
local T = VantaTween
local Ease = Vanta.Tweening.Ease
local LoopType = Vanta.Tweening.LoopType

local StarDance = {}

local function child(t, name)
    for i = 0, t.childCount - 1 do
        local c = t:GetChild(i)
        if c.name == name then return c end
    end
end

function StarDance.Play(stage)
    local star = child(stage.transform, "Star")
    if not star then
        Debug.LogError("[stardance] the stage has no Star")
        return nil
    end
    local seq = T.Sequence()
    seq:Append(T.DOLocalMoveX(star, 1, 1):SetEase(Ease.BackOut))
       :Join(T.DOScale(star, 3, 1):SetEase(Ease.QuadInOut))
       :Append(T.DOLocalMoveX(star, -0.8, 1.5):SetEase(Ease.ElasticOut))
       :Join(T.DOLocalRotate(star, 0, 0, 180, 1.5):SetEase(Ease.CubicOut))
       :AppendInterval(0.25)
       :SetLoops(-1, LoopType.Yoyo)
       :SetId("stardance")
    print("[stardance] the star dances: a looping sequence of eased tweens")
    return seq
end

return StarDance
