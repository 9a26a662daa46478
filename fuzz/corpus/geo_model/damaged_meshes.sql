update m_res_Mesh set P0ID = -1 where LayName = 'T3'; update m_res_Mesh set P2ID = 1e12 where LayName = 'J1'; drop table m_x_Model;
